// One save of a file: through a temporary file and a rename where that keeps
// all an overwrite would keep, else written in place with the old bytes kept
// to put back. Either way a failed save leaves the old file as it was.
// Throws EReplaceFileError; knows no formats.
#pragma once

#include <string>
#include <sys/stat.h>

#include "runtime/FileIO.h"
#include "runtime/FileSystem.h"

namespace rtl {

class FileDescriptor;
class TemporaryFile;

class FileReplacement {
 public:
  // path as the user gave it; messages name it.
  FileReplacement(FileSystem& files, std::string path);

  // Replaces the file with the bytes of source, or creates it. A symbolic link
  // is written through to the file it names, which is created if missing.
  void Write(const ByteSource& source);

 private:
  void ResolveTarget();
  void FollowKernelLink();
  void OpenOld(FileDescriptor& old);
  bool CreateTemporary(TemporaryFile& temporary);
  bool PrepareTemporary(int oldFd, TemporaryFile& temporary);
  bool CopyIdentity(int oldFd, int temporaryFd);
  bool CopyAttributes(int oldFd, int temporaryFd);
  void WriteTemporary(TemporaryFile& temporary, const ByteSource& source);
  void WriteInPlace(int fd, const ByteSource& source);
  void PutBack(int fd, int keptFd);
  void WriteStream(const ByteSource& source);

  FileSystem& files_;
  std::string path_;
  std::string target_;  // path with its symbolic links followed
  struct stat old_ {};  // the target as it was, when it exists
  bool exists_ = false;
  bool oldReadable_ = false;
};

}  // namespace rtl
