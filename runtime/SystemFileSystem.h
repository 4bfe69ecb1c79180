// The file system seam on the real system calls. Tests derive from it and
// override the calls they want to fail; it decides nothing itself.
#pragma once

#include "runtime/FileSystem.h"

namespace rtl {

class SystemFileSystem : public FileSystem {
 public:
  // The one instance the program uses.
  static SystemFileSystem& Instance();

  int LinkStatus(const std::string& path, struct stat& info) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int PathStatus(const std::string& path, struct stat& info) override;
  int Open(const std::string& path, int flags, mode_t mode, int& fd) override;
  int OpenMemoryFile(int& fd) override;
  int Close(int fd) override;
  int Status(int fd, struct stat& info) override;
  int Read(int fd, char* buffer, std::size_t size, std::size_t& count) override;
  int Write(int fd, std::string_view bytes) override;
  int Seek(int fd, std::uint64_t offset) override;
  int Reserve(int fd, std::uint64_t offset, std::uint64_t length) override;
  int Truncate(int fd, std::uint64_t length) override;
  int Sync(int fd) override;
  int ChangeOwner(int fd, uid_t owner, gid_t group) override;
  int ChangeMode(int fd, mode_t mode) override;
  int ListAttributes(int fd, std::vector<std::string>& names) override;
  int GetAttribute(int fd, const std::string& name, std::string& value) override;
  int SetAttribute(int fd, const std::string& name, std::string_view value) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  uid_t EffectiveUser() override;
};

}  // namespace rtl
