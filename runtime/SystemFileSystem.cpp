/*
 * Wraps Linux file calls behind one error convention: a fallible operation returns 0 or an errno
 * value, and its results go out through reference parameters. The object holds no state of its own
 * here, so one shared instance serves the callers, and a descriptor handed out by an open stays
 * open until it is passed to Close. Calls that can deliver less than asked, or whose result size
 * is unknown beforehand, loop here, so callers need not repeat them, except that Read may still
 * return a short count.
 */
#include "runtime/SystemFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace rtl {
namespace {

// Takes the system call's result directly as its argument, so that no other call can overwrite
// errno before it is read.
int ErrorOf(long result) { return result < 0 ? errno : 0; }

// Calls fill(buffer, size) until the buffer is large enough; fill is one of
// the xattr calls, which answer ERANGE when the value grew meanwhile.
template <typename Fill>
int FetchSized(std::string& out, Fill fill) {
  for (;;) {
    // A size of 0 asks only for the length needed; the second call fetches the bytes.
    const ssize_t size = fill(nullptr, 0);
    if (size < 0) return errno;
    out.resize(static_cast<std::size_t>(size));
    const ssize_t got = fill(out.data(), out.size());
    if (got >= 0) {
      // The value may also have shrunk between the calls: 10 bytes measured and 7 fetched leaves
      // 7.
      out.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

}  // namespace

SystemFileSystem& SystemFileSystem::Instance() {
  static SystemFileSystem instance;
  return instance;
}

// Reports on a symbolic link itself, where PathStatus follows it to its target.
int SystemFileSystem::LinkStatus(const std::string& path, struct stat& info) {
  return ErrorOf(::lstat(path.c_str(), &info));
}

int SystemFileSystem::PathStatus(const std::string& path, struct stat& info) {
  return ErrorOf(::stat(path.c_str(), &info));
}

int SystemFileSystem::ReadLink(const std::string& path, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return errno;
    // readlink cuts a long target silently and adds no terminator, so a full buffer may hold only
    // part of it. A target of exactly 256 bytes is therefore read again with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer, 0, static_cast<std::size_t>(length));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int SystemFileSystem::Open(const std::string& path, int flags, mode_t mode, int& fd) {
  // Without O_NONBLOCK, opening a named pipe waits for its other end; with it,
  // writing one without a reader fails at once with ENXIO. The descriptor
  // blocks as usual afterwards.
  fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return errno;
  const int status = ::fcntl(fd, F_GETFL);
  // Clears just this one bit, so flags such as O_APPEND stay in force.
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return 0;
}

int SystemFileSystem::OpenMemoryFile(int& fd) {
  // The file has no path and vanishes with its last descriptor; the name is only a label.
  fd = ::memfd_create("lsystem-kept", MFD_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int SystemFileSystem::Close(int fd) {
  // Linux closes the descriptor even when close reports EINTR.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int SystemFileSystem::Status(int fd, struct stat& info) { return ErrorOf(::fstat(fd, &info)); }

int SystemFileSystem::Read(int fd, char* buffer, std::size_t size, std::size_t& count) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) {
      // May be less than size; for a nonzero size, 0 means end of file.
      count = static_cast<std::size_t>(got);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int SystemFileSystem::Write(int fd, std::string_view bytes) {
  // A write may take only part: of 10 bytes with 4 written, the last 6 go round again. On an
  // error, earlier parts are already in the file.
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

int SystemFileSystem::Seek(int fd, std::uint64_t offset) {
  return ErrorOf(::lseek(fd, static_cast<off_t>(offset), SEEK_SET));
}

int SystemFileSystem::Reserve(int fd, std::uint64_t offset, std::uint64_t length) {
  // posix_fallocate returns the error number itself.
  return ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
}

int SystemFileSystem::Truncate(int fd, std::uint64_t length) {
  return ErrorOf(::ftruncate(fd, static_cast<off_t>(length)));
}

int SystemFileSystem::Sync(int fd) { return ErrorOf(::fsync(fd)); }

int SystemFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) { return ErrorOf(::fchown(fd, owner, group)); }

int SystemFileSystem::ChangeMode(int fd, mode_t mode) { return ErrorOf(::fchmod(fd, mode)); }

int SystemFileSystem::ListAttributes(int fd, std::vector<std::string>& names) {
  std::string list;
  if (const int error =
          FetchSized(list, [fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); })) {
    return error;
  }
  // Cleared only after the fetch succeeded, so a failure leaves the caller's list as it was.
  names.clear();
  // Names lie end to end, each closed by a NUL: "user.a" and "user.b" start at 0 and 7, and the
  // list ends at 14.
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find('\0', start);
    names.push_back(list.substr(start, end - start));
    start = end == std::string::npos ? list.size() : end + 1;
  }
  return 0;
}

int SystemFileSystem::GetAttribute(int fd, const std::string& name, std::string& value) {
  return FetchSized(value, [fd, &name](char* buffer, std::size_t size) {
    return ::fgetxattr(fd, name.c_str(), buffer, size);
  });
}

int SystemFileSystem::SetAttribute(int fd, const std::string& name, std::string_view value) {
  // Flags of 0 create the attribute or replace an existing one.
  return ErrorOf(::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0));
}

int SystemFileSystem::RemoveAttribute(int fd, const std::string& name) {
  return ErrorOf(::fremovexattr(fd, name.c_str()));
}

// Replaces an existing target in one step; across file systems it fails with EXDEV.
int SystemFileSystem::Rename(const std::string& from, const std::string& to) {
  return ErrorOf(::rename(from.c_str(), to.c_str()));
}

int SystemFileSystem::Remove(const std::string& path) { return ErrorOf(::unlink(path.c_str())); }

uid_t SystemFileSystem::EffectiveUser() { return ::geteuid(); }

}  // namespace rtl
