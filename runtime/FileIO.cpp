/*
 * Reads a file in chunks through a callback and routes every form of replacement through a byte
 * source into one FileReplacement, all on the shared system file system.
 */
#include "runtime/FileIO.h"

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

#include "runtime/FileDescriptor.h"
#include "runtime/FileErrors.h"
#include "runtime/FileReplacement.h"
#include "runtime/SystemFileSystem.h"

namespace rtl {

// The type is checked on the open descriptor, so it is that of the very file read; the descriptor
// closes on every way out, exceptions from take included.
void ReadFile(const std::string& path, const std::function<bool(std::string_view)>& take) {
  FileSystem& files = SystemFileSystem::Instance();
  FileDescriptor file(files);
  if (const int error = files.Open(path, O_RDONLY, 0, file.Slot())) throw EInOutError::ForPath(error, path);
  struct stat info {};
  if (files.Status(file.Get(), info) == 0 && S_ISDIR(info.st_mode)) throw EInOutError(EISDIR);
  // A device may never end (/dev/zero): it is refused like a folder.
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) throw EInOutError(EACCES);

  auto chunk = std::make_unique<char[]>(65536);
  for (;;) {
    std::size_t count = 0;
    if (const int error = files.Read(file.Get(), chunk.get(), 65536, count)) throw EInOutError(error);
    // The piece points into chunk, which the next read overwrites: take must copy what it wants to
    // keep.
    if (count == 0 || !take(std::string_view(chunk.get(), count))) return;
  }
}

ByteSource SinglePiece(std::string_view bytes) {
  // The flag lives in the closure, so a source serves one pass only. Empty bytes end it at the
  // first call.
  return [bytes, given = false]() mutable -> std::string_view {
    if (given) return {};
    given = true;
    return bytes;
  };
}

ByteSource SinglePiece(const std::vector<std::uint8_t>& bytes) {
  return SinglePiece(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void ReplaceFile(const std::string& path, std::string_view bytes) { ReplaceFile(path, SinglePiece(bytes)); }

void ReplaceFile(const std::string& path, const ByteSource& bytes) {
  FileReplacement(SystemFileSystem::Instance(), path).Write(bytes);
}

void ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ReplaceFile(path, SinglePiece(bytes));
}

}  // namespace rtl
