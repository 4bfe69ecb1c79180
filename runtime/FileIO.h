// The file layer: reads files into memory and replaces files safely (temporary
// file, then rename). Throws the errors of FileErrors.h; knows no formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Reads the file at path; stops early once it holds stopAfterLineEnds LF bytes
// (what follows them is never needed). Throws EInOutError.
std::string ReadFileBytes(const std::string& path,
                          std::size_t stopAfterLineEnds = std::numeric_limits<std::size_t>::max());

// Replaces the file at path with bytes, or creates it. The bytes go to a
// temporary file in the same folder, which is flushed, closed and then renamed
// over the target, keeping the target's permissions; on failure the temporary
// file is removed and the old file is whole. Devices and other non-regular
// files are written in place. Throws EReplaceFileError.
void ReplaceFile(const std::string& path, std::string_view bytes);
void ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Hands out a file's bytes piece by piece; an empty piece ends them. A large
// picture is then written without being held whole a second time.
using ByteSource = std::function<std::string_view()>;
void ReplaceFile(const std::string& path, const ByteSource& source);

// A source of one piece: bytes, which must outlive it.
ByteSource SinglePiece(std::string_view bytes);
ByteSource SinglePiece(const std::vector<std::uint8_t>& bytes);

}  // namespace rtl
