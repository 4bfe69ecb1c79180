#include "runtime/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "runtime/FileDescriptor.h"
#include "runtime/FileErrors.h"
#include "runtime/SignalCleanup.h"
#include "runtime/TemporaryFile.h"

namespace rtl {
namespace {

constexpr int MaxLinkHops = 40;  // as the kernel's own limit for a path
constexpr std::uint64_t NothingToReserve = std::numeric_limits<std::uint64_t>::max();

[[noreturn]] void Fail(WriteStage stage, int errorCode, const std::string& path) {
  throw EReplaceFileError(stage, EInOutError::ForPath(errorCode, path));
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string suffix(8, ' ');
  for (char& c : suffix) c = letters[pick(device)];
  return suffix;
}

// Writes every piece of source at the file position and adds its size to
// length. Bytes past `reserved` get their blocks first, so that a full disk
// stops the write before they change anything. A SIGINT or SIGTERM held back
// meanwhile ends the write with EINTR. Returns 0 or the error number.
int WritePieces(FileSystem& files, int fd, const ByteSource& source, std::uint64_t& length, std::uint64_t reserved) {
  for (std::string_view piece = source(); !piece.empty(); piece = source()) {
    if (SignalCleanup::Deferral::Interrupted()) return EINTR;
    const std::uint64_t end = length + piece.size();
    if (end > reserved) {
      const int error = files.Reserve(fd, reserved, end - reserved);
      // Without fallocate on the file system (and no emulation in the C
      // library) the write goes on unreserved; putting back still holds.
      if (error == EOPNOTSUPP || error == ENOSYS) {
        reserved = NothingToReserve;
      } else if (error) {
        return error;
      } else {
        reserved = end;
      }
    }
    if (const int error = files.Write(fd, piece)) return error;
    length = end;
  }
  return 0;
}

// Copies from the file position of `from` to its end. Returns 0 or the error number.
int CopyToEnd(FileSystem& files, int from, int to) {
  auto chunk = std::make_unique<char[]>(65536);
  for (;;) {
    std::size_t count = 0;
    if (const int error = files.Read(from, chunk.get(), 65536, count)) return error;
    if (count == 0) return 0;
    if (const int error = files.Write(to, std::string_view(chunk.get(), count))) return error;
  }
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The names of a file's extended attributes; a file system without them has none.
bool ListAttributes(FileSystem& files, int fd, std::vector<std::string>& names) {
  const int error = files.ListAttributes(fd, names);
  if (error == ENOTSUP) names.clear();
  return error == 0 || error == ENOTSUP;
}

}  // namespace

FileReplacement::FileReplacement(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}

void FileReplacement::Write(const ByteSource& source) {
  ResolveTarget();
  if (exists_ && S_ISDIR(old_.st_mode)) Fail(WriteStage::Create, EISDIR, path_);
  if (exists_ && !S_ISREG(old_.st_mode)) {
    WriteStream(source);  // a device or a pipe: nothing to replace
    return;
  }
  FileDescriptor old(files_);
  if (exists_) OpenOld(old);
  TemporaryFile temporary(files_);
  if (!exists_ || PrepareTemporary(old.Get(), temporary)) {
    WriteTemporary(temporary, source);
  } else {
    WriteInPlace(old.Get(), source);
  }
}

// Follows symbolic links name by name, so that a dangling one yields the
// missing file it names.
void FileReplacement::ResolveTarget() {
  target_ = path_;
  for (int hops = 0;; ++hops) {
    const int error = files_.LinkStatus(target_, old_);
    exists_ = error == 0;
    if (error == ENOENT) {
      if (hops > 0) FollowKernelLink();
      return;
    }
    if (error) Fail(WriteStage::Create, error, path_);
    if (!S_ISLNK(old_.st_mode)) return;
    if (hops == MaxLinkHops) Fail(WriteStage::Create, ELOOP, path_);
    std::string link;
    if (const int linkError = files_.ReadLink(target_, link)) Fail(WriteStage::Create, linkError, path_);
    target_ = link.starts_with('/') ? link : FolderOf(target_) + "/" + link;
  }
}

// A link whose text names no file may still lead somewhere for the kernel, as
// /dev/stdout does to a pipe ("pipe:[N]"): then the path itself reaches the
// file, which is written as an overwrite through the link would write it.
void FileReplacement::FollowKernelLink() {
  if (files_.PathStatus(path_, old_) != 0) return;
  target_ = path_;
  exists_ = true;
}

// Opening the old file for writing demands what an overwrite would. It is
// read too where it may be, to keep its bytes for a write in place.
void FileReplacement::OpenOld(FileDescriptor& old) {
  int error = files_.Open(target_, O_RDWR, 0, old.Slot());
  oldReadable_ = error == 0;
  if (error == EACCES) error = files_.Open(target_, O_WRONLY, 0, old.Slot());
  if (error) Fail(WriteStage::Create, error, path_);
}

// Returns false where the folder refuses a new file beside an existing one.
bool FileReplacement::CreateTemporary(TemporaryFile& temporary) {
  // The temporary name stays within NAME_MAX whatever the target's length.
  std::string stem = FolderOf(target_) + "/.";
  stem.append(NameOf(target_), 0, 200);
  stem += '.';
  for (int attempt = 0;; ++attempt) {
    std::string name = stem + RandomSuffix() + ".tmp";
    const int error = files_.Open(name, O_WRONLY | O_CREAT | O_EXCL, 0666, temporary.File().Slot());
    if (error == 0) {
      temporary.Created(std::move(name));
      return true;
    }
    if (error == EEXIST && attempt < 100) continue;
    if (exists_ && (error == EACCES || error == EPERM || error == EROFS)) return false;
    Fail(WriteStage::Create, error, path_);
  }
}

// A rename keeps the file only if it is one name of one file, its owner and
// group can be kept, and its mode and extended attributes carry over.
bool FileReplacement::PrepareTemporary(int oldFd, TemporaryFile& temporary) {
  const uid_t saver = files_.EffectiveUser();
  if (old_.st_nlink != 1 || (saver != 0 && saver != old_.st_uid)) return false;
  if (!CreateTemporary(temporary)) return false;
  if (CopyIdentity(oldFd, temporary.File().Get())) return true;
  temporary.Discard();
  return false;
}

// Owner first (a change of owner clears set-id bits), then the attributes,
// whose access ACL carries group bits, then the mode.
bool FileReplacement::CopyIdentity(int oldFd, int temporaryFd) {
  struct stat made {};
  if (files_.Status(temporaryFd, made) != 0) return false;
  if ((made.st_uid != old_.st_uid || made.st_gid != old_.st_gid) &&
      files_.ChangeOwner(temporaryFd, old_.st_uid, old_.st_gid) != 0) {
    return false;
  }
  return CopyAttributes(oldFd, temporaryFd) && files_.ChangeMode(temporaryFd, old_.st_mode & 07777) == 0;
}

// The new file ends with exactly the old one's attributes: those it got from
// the folder (a default ACL) but the old one lacks are removed.
bool FileReplacement::CopyAttributes(int oldFd, int temporaryFd) {
  std::vector<std::string> oldNames, madeNames;
  if (!ListAttributes(files_, oldFd, oldNames) || !ListAttributes(files_, temporaryFd, madeNames)) return false;
  for (const std::string& name : madeNames) {
    if (!Contains(oldNames, name) && files_.RemoveAttribute(temporaryFd, name) != 0) return false;
  }
  for (const std::string& name : oldNames) {
    std::string value, madeValue;
    if (files_.GetAttribute(oldFd, name, value) != 0) return false;
    // Equal ones are left alone: a security label may not be set, but needs not be.
    if (Contains(madeNames, name) && files_.GetAttribute(temporaryFd, name, madeValue) == 0 && madeValue == value) {
      continue;
    }
    if (files_.SetAttribute(temporaryFd, name, value) != 0) return false;
  }
  return true;
}

void FileReplacement::WriteTemporary(TemporaryFile& temporary, const ByteSource& source) {
  if (!temporary.File().IsOpen()) CreateTemporary(temporary);
  FileDescriptor& file = temporary.File();
  std::uint64_t length = 0;
  if (const int error = WritePieces(files_, file.Get(), source, length, NothingToReserve)) {
    Fail(WriteStage::Write, error, path_);
  }
  if (const int error = files_.Sync(file.Get())) Fail(WriteStage::Write, error, path_);
  if (const int error = file.Close()) Fail(WriteStage::Write, error, path_);
  if (const int error = files_.Rename(temporary.Name(), target_)) Fail(WriteStage::Create, error, path_);
  temporary.Kept();

  // Make the rename itself durable; the data is safe either way.
  FileDescriptor folder(files_);
  if (files_.Open(FolderOf(target_), O_RDONLY | O_DIRECTORY, 0, folder.Slot()) == 0) files_.Sync(folder.Get());
}

// Keeps the old bytes in memory first (a file that vanishes with the process),
// writes the new ones over them, sets the length and syncs; any failure, an
// exception from the source or a held-back signal puts the old bytes back.
void FileReplacement::WriteInPlace(int fd, const ByteSource& source) {
  const SignalCleanup::Deferral deferral;
  FileDescriptor kept(files_);
  if (oldReadable_) {
    int error = files_.OpenMemoryFile(kept.Slot());
    if (!error) error = CopyToEnd(files_, fd, kept.Get());
    if (!error) error = files_.Seek(fd, 0);
    if (error) Fail(WriteStage::Create, error, path_);
  }
  std::uint64_t length = 0;
  int error = 0;
  try {
    error = WritePieces(files_, fd, source, length, static_cast<std::uint64_t>(old_.st_size));
  } catch (...) {
    PutBack(fd, kept.Get());
    throw;
  }
  if (!error) error = files_.Truncate(fd, length);
  if (!error) error = files_.Sync(fd);
  // A signal held back after the last piece or during the sync cancels the save too.
  if (!error && SignalCleanup::Deferral::Interrupted()) error = EINTR;
  if (error) {
    PutBack(fd, kept.Get());
    Fail(WriteStage::Write, error, path_);
  }
}

// Best effort: the save's own error is what gets reported. A file that could
// not be read was not kept, and only gets its old length back.
void FileReplacement::PutBack(int fd, int keptFd) {
  if (keptFd >= 0 && files_.Seek(keptFd, 0) == 0 && files_.Seek(fd, 0) == 0) CopyToEnd(files_, keptFd, fd);
  files_.Truncate(fd, static_cast<std::uint64_t>(old_.st_size));
  files_.Sync(fd);
}

void FileReplacement::WriteStream(const ByteSource& source) {
  FileDescriptor file(files_);
  if (const int error = files_.Open(target_, O_WRONLY | O_CREAT | O_TRUNC, 0666, file.Slot())) {
    Fail(WriteStage::Create, error, path_);
  }
  std::uint64_t length = 0;
  if (const int error = WritePieces(files_, file.Get(), source, length, NothingToReserve)) {
    Fail(WriteStage::Write, error, path_);
  }
  // Devices and pipes cannot be synced; that is no failure of the write.
  if (const int error = files_.Sync(file.Get()); error && error != EINVAL && error != EROFS) {
    Fail(WriteStage::Write, error, path_);
  }
  if (const int error = file.Close()) Fail(WriteStage::Write, error, path_);
}

}  // namespace rtl
