// Owns one descriptor opened through the file system seam and closes it there.
// Knows nothing of what the file holds.
#pragma once

#include "runtime/FileSystem.h"

namespace rtl {

class FileDescriptor {
 public:
  explicit FileDescriptor(FileSystem& files) : files_(files) {}
  ~FileDescriptor() {
    if (fd_ >= 0) files_.Close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Where an opening call puts the new descriptor.
  int& Slot() { return fd_; }
  // Closes now; returns 0 or the error number.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return files_.Close(fd);
  }

 private:
  FileSystem& files_;
  int fd_ = -1;
};

}  // namespace rtl
