// The system calls under the safe replacement, one virtual each, so tests can
// make a full disk, a failed rename or a foreign owner. No policy lives here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace rtl {

// Every call returns 0 or the error number (errno); results go to out-parameters.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // lstat(2): the name itself, a symbolic link not followed.
  virtual int LinkStatus(const std::string& path, struct stat& info) = 0;
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  // stat(2): where the kernel's own following of the links leads.
  virtual int PathStatus(const std::string& path, struct stat& info) = 0;
  // open(2), not waiting for the other end of a named pipe.
  virtual int Open(const std::string& path, int flags, mode_t mode, int& fd) = 0;
  // An anonymous file in memory that goes away with its descriptor.
  virtual int OpenMemoryFile(int& fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Status(int fd, struct stat& info) = 0;

  // Reads up to size bytes at the file position; count 0 at the end.
  virtual int Read(int fd, char* buffer, std::size_t size, std::size_t& count) = 0;
  // Writes all of bytes at the file position.
  virtual int Write(int fd, std::string_view bytes) = 0;
  virtual int Seek(int fd, std::uint64_t offset) = 0;
  // posix_fallocate(3): blocks for [offset, offset + length) or ENOSPC.
  virtual int Reserve(int fd, std::uint64_t offset, std::uint64_t length) = 0;
  virtual int Truncate(int fd, std::uint64_t length) = 0;
  virtual int Sync(int fd) = 0;

  virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
  virtual int ChangeMode(int fd, mode_t mode) = 0;
  virtual int ListAttributes(int fd, std::vector<std::string>& names) = 0;
  virtual int GetAttribute(int fd, const std::string& name, std::string& value) = 0;
  virtual int SetAttribute(int fd, const std::string& name, std::string_view value) = 0;
  virtual int RemoveAttribute(int fd, const std::string& name) = 0;

  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  virtual uid_t EffectiveUser() = 0;
};

}  // namespace rtl
