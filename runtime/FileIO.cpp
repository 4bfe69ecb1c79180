#include "runtime/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/FileErrors.h"

namespace rtl {
namespace {

// Owns one file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes now; returns 0 or the error number. Linux closes the descriptor
  // even when close reports EINTR, and the data was flushed before.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

// Removes the temporary file unless the replacement went through.
class TemporaryName {
 public:
  TemporaryName() = default;
  ~TemporaryName() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  void Set(std::string name) { name_ = std::move(name); }
  const std::string& Get() const { return name_; }
  void Keep() { name_.clear(); }

 private:
  std::string name_;
};

// open() that does not wait for the other end of a named pipe: reading one
// without a writer then sees its end at once, writing one without a reader
// fails with ENXIO. The descriptor blocks as usual afterwards.
int OpenWithoutWaiting(const std::string& path, int flags, mode_t mode = 0) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
  if (fd >= 0) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

// Returns 0 or the error number.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress; do not spin
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Writes every piece of source; returns 0 or the error number.
int WriteAll(int fd, const ByteSource& source) {
  for (std::string_view piece = source(); !piece.empty(); piece = source())
    if (const int error = WriteAll(fd, piece)) return error;
  return 0;
}

[[noreturn]] void Fail(WriteStage stage, int errorCode, const std::string& path) {
  throw EReplaceFileError(stage, EInOutError::ForPath(errorCode, path));
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
  static constexpr std::string_view letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string suffix(8, ' ');
  for (char& c : suffix) c = letters[pick(device)];
  return suffix;
}

// Truncating write straight into the target; used where a rename would be
// wrong (devices) or impossible (a writable file in a folder we cannot write).
void WriteInPlace(const std::string& target, const std::string& path, const ByteSource& bytes) {
  FileDescriptor file(OpenWithoutWaiting(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
  if (!file.IsOpen()) Fail(WriteStage::Create, errno, path);
  if (const int error = WriteAll(file.Get(), bytes)) Fail(WriteStage::Write, error, path);
  // Devices and pipes cannot be synced; that is no failure of the write.
  if (::fsync(file.Get()) != 0 && errno != EINVAL && errno != EROFS) {
    Fail(WriteStage::Write, errno, path);
  }
  if (const int error = file.Close()) Fail(WriteStage::Write, error, path);
}

}  // namespace

std::string ReadFileBytes(const std::string& path, std::size_t stopAfterLineEnds) {
  FileDescriptor file(OpenWithoutWaiting(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.IsOpen()) throw EInOutError::ForPath(errno, path);
  struct stat info{};
  if (::fstat(file.Get(), &info) == 0 && S_ISDIR(info.st_mode)) throw EInOutError(EISDIR);
  // A device may never end (/dev/zero): it is refused like a folder.
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) throw EInOutError(EACCES);

  std::string bytes;
  std::size_t lineEnds = 0;
  auto chunk = std::make_unique<char[]>(65536);
  while (lineEnds < stopAfterLineEnds) {
    const ssize_t count = ::read(file.Get(), chunk.get(), 65536);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(errno);
    }
    if (count == 0) break;
    lineEnds += static_cast<std::size_t>(std::count(chunk.get(), chunk.get() + count, '\n'));
    bytes.append(chunk.get(), static_cast<std::size_t>(count));
  }
  return bytes;
}

ByteSource SinglePiece(std::string_view bytes) {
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
  // A symbolic link keeps pointing where it did: the file it names is replaced.
  std::string target = path;
  struct stat info{};
  bool exists = false;
  if (::lstat(path.c_str(), &info) == 0) {
    exists = true;
    if (S_ISLNK(info.st_mode)) {
      std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
      if (resolved) target = resolved.get();
      exists = ::stat(target.c_str(), &info) == 0;
      if (!exists) target = path;
    }
  } else if (errno != ENOENT) {
    Fail(WriteStage::Create, errno, path);
  }

  if (exists && S_ISDIR(info.st_mode)) Fail(WriteStage::Create, EISDIR, path);
  if (exists && !S_ISREG(info.st_mode)) {
    WriteInPlace(target, path, bytes);
    return;
  }
  if (exists) {
    // Replacing must demand what overwriting would: a writable old file.
    FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!probe.IsOpen()) Fail(WriteStage::Create, errno, path);
  }

  // The temporary name stays within NAME_MAX whatever the target's length.
  const std::string folder = FolderOf(target);
  std::string stem(1, '.');
  stem.append(NameOf(target), 0, 200);
  stem += '.';
  TemporaryName temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    std::string name = folder + "/" + stem + RandomSuffix() + ".tmp";
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      temporary.Set(std::move(name));
    } else if (errno == EEXIST && attempt < 100) {
      continue;
    } else if (exists && (errno == EACCES || errno == EPERM)) {
      WriteInPlace(target, path, bytes);
      return;
    } else {
      Fail(WriteStage::Create, errno, path);
    }
  }
  FileDescriptor file(fd);

  if (exists) {
    if (::fchmod(file.Get(), info.st_mode & 07777) != 0) Fail(WriteStage::Create, errno, path);
    // Only root can hand the file to its old owner; for anyone else the file
    // is theirs already, so a failure here changes nothing.
    [[maybe_unused]] const int ownerKept = ::fchown(file.Get(), info.st_uid, info.st_gid);
  }
  if (const int error = WriteAll(file.Get(), bytes)) Fail(WriteStage::Write, error, path);
  if (::fsync(file.Get()) != 0) Fail(WriteStage::Write, errno, path);
  if (const int error = file.Close()) Fail(WriteStage::Write, error, path);
  if (::rename(temporary.Get().c_str(), target.c_str()) != 0) Fail(WriteStage::Create, errno, path);
  temporary.Keep();

  // Make the rename itself durable; the data is safe either way.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.IsOpen()) ::fsync(directory.Get());
}

void ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ReplaceFile(path, SinglePiece(bytes));
}

}  // namespace rtl
