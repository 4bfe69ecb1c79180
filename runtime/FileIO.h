// The file layer: reads files piece by piece and replaces files safely (see
// FileReplacement.h for the rule). Throws the errors of FileErrors.h; knows no formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Hands the bytes of the file at path to take, piece by piece, until its end
// or until take returns false. Folders and devices are refused. Throws EInOutError.
void ReadFile(const std::string& path, const std::function<bool(std::string_view)>& take);

// Replaces the file at path with bytes, or creates it: through a temporary file
// renamed over the target where that keeps its owner, group, mode, extended
// attributes and links, else written in place with the old bytes put back on
// failure. Either way a failed save leaves the old file as it was. Devices and
// pipes are written as they are. Throws EReplaceFileError.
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
