// Saves through a file system that fails on purpose: a full disk, a failed
// sync or rename, a foreign owner, attributes that do not carry over, a
// source that throws. Each row says which way the save must go and that a
// failure leaves the old file byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "runtime/Errors.h"
#include "runtime/FileErrors.h"
#include "runtime/FileReplacement.h"
#include "runtime/SystemFileSystem.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

// The errors are errno values, and 0 means no fault. The user and group fields are optional
// instead, because 0 is a real id there: root.
struct Faults {
  int writeError = 0;  // a write to named files fails once this many bytes went to them
  std::size_t writeRoom = 0;
  int reserveError = 0;
  int syncError = 0;  // of named files
  int renameError = 0;
  int ownerError = 0;
  int setAttributeError = 0;
  std::optional<uid_t> saver{};  // the effective user the save sees
  std::optional<uid_t> owner{};  // the owner the old file seems to have
  std::optional<gid_t> group{};
};

// The real system calls with the faults of one row, counting what the save did.
class FaultyFileSystem : public rtl::SystemFileSystem {
 public:
  explicit FaultyFileSystem(Faults faults, std::string target) : faults_(faults), target_(std::move(target)) {}

  // Fakes the owner only for the exact path string given to the constructor; other paths, such as
  // a temporary file's, report their real owner.
  int LinkStatus(const std::string& path, struct stat& info) override {
    const int error = SystemFileSystem::LinkStatus(path, info);
    if (error == 0 && path == target_) {
      info.st_uid = faults_.owner.value_or(info.st_uid);
      info.st_gid = faults_.group.value_or(info.st_gid);
    }
    return error;
  }
  int Open(const std::string& path, int flags, mode_t mode, int& fd) override {
    const int error = SystemFileSystem::Open(path, flags, mode, fd);
    // On Linux O_TMPFILE includes the O_DIRECTORY bit, so this test leaves out unnamed temporary
    // files as well as folders. Their writes and syncs never meet a fault.
    if (error == 0 && (flags & O_DIRECTORY) == 0) named_.insert(fd);
    return error;
  }
  int Close(int fd) override {
    // The kernel reuses descriptor numbers, so a stale entry would make a later unnamed file count
    // as a named one.
    named_.erase(fd);
    return SystemFileSystem::Close(fd);
  }
  // Lets the bytes that still fit reach the disk, then reports the error, so there is real damage
  // to undo. With room for 3000, a first write of 50005 bytes stores 3000 and fails.
  int Write(int fd, std::string_view bytes) override {
    if (named_.count(fd) == 0) return SystemFileSystem::Write(fd, bytes);
    if (faults_.writeError != 0 && written_ + bytes.size() > faults_.writeRoom) {
      // Cannot wrap below zero: while the fault is armed, written_ grows only by amounts that keep
      // it within writeRoom.
      const std::size_t room = faults_.writeRoom - written_;
      SystemFileSystem::Write(fd, bytes.substr(0, room));
      written_ += room;
      // Disarms the fault, so later writes, such as those that put old bytes back, go through.
      return std::exchange(faults_.writeError, 0);
    }
    written_ += bytes.size();
    return SystemFileSystem::Write(fd, bytes);
  }
  int Reserve(int fd, std::uint64_t offset, std::uint64_t length) override {
    if (faults_.reserveError == 0) return SystemFileSystem::Reserve(fd, offset, length);
    // Notes how much had reached named files by then; unlike the write fault, this one stays
    // armed.
    writtenWhenRefused_ = written_;
    return faults_.reserveError;
  }
  int Sync(int fd) override {
    return faults_.syncError != 0 && named_.count(fd) > 0 ? faults_.syncError : SystemFileSystem::Sync(fd);
  }
  int ChangeOwner(int fd, uid_t owner, gid_t group) override {
    return faults_.ownerError != 0 ? faults_.ownerError : SystemFileSystem::ChangeOwner(fd, owner, group);
  }
  int SetAttribute(int fd, const std::string& name, std::string_view value) override {
    return faults_.setAttributeError != 0 ? faults_.setAttributeError : SystemFileSystem::SetAttribute(fd, name, value);
  }
  int Rename(const std::string& from, const std::string& to) override {
    // Counted before the fault is applied, so a refused rename counts as an attempt too.
    ++renames_;
    return faults_.renameError != 0 ? faults_.renameError : SystemFileSystem::Rename(from, to);
  }
  // Together with the faked owner this plays out a foreign file without root: saver 1000 against
  // owner 1001.
  uid_t EffectiveUser() override { return faults_.saver.value_or(SystemFileSystem::EffectiveUser()); }

  int Renames() const { return renames_; }
  std::optional<std::size_t> WrittenWhenRefused() const { return writtenWhenRefused_; }

 private:
  // A copy of the row's faults, since Write clears writeError when it fires.
  Faults faults_;
  std::string target_;
  std::set<int> named_;
  // A total over all named files, not one per descriptor.
  std::size_t written_ = 0;
  // Empty until a reservation is refused, which tells "refused after 0 bytes" from "never asked".
  std::optional<std::size_t> writtenWhenRefused_;
  int renames_ = 0;
};

// Renamed: a temporary file takes the old one's place, giving the path a new inode. InPlace: the
// old file's own inode is rewritten.
enum class Way { Renamed, InPlace };
enum class Source { Longer, Shorter, ThrowsAfterAPiece };

struct SeamCase {
  const char* name;
  bool hardLink;   // a second name for the file sends the save in place
  bool attribute;  // the old file carries user.origin
  Faults faults;
  Source source;
  Way way;
  const char* message;  // empty: the save succeeds
};

void PrintTo(const SeamCase& row, std::ostream* out) { *out << row.name; }

// 20005 bytes, between the two new sizes of 5 and 50005, so a save in place has to shorten the
// file in one case and grow it in the other.
const std::string& OldBytes() {
  static const std::string bytes = "old\r\n" + std::string(20000, 'o');
  return bytes;
}
std::string NewBytes(Source source) {
  return source == Source::Shorter ? std::string("new\r\n") : "new\r\n" + std::string(50000, 'n');
}

// The throwing source hands over all the bytes on its first call and fails on the second, so the
// error comes when data may already be written. It refers to the caller's string, which must
// outlive the save.
rtl::ByteSource SourceOf(Source source, const std::string& bytes) {
  if (source != Source::ThrowsAfterAPiece) return rtl::SinglePiece(bytes);
  return [&bytes, given = false]() mutable -> std::string_view {
    if (given) throw std::runtime_error("the encoder failed");
    given = true;
    return bytes;
  };
}

Faults Full(std::size_t room) { return {.writeError = ENOSPC, .writeRoom = room}; }

// The number in a message is the errno value: 28 for ENOSPC, 5 for EIO. A row with a fault but an
// empty message expects the save to fall back to writing in place and succeed, as when the owner
// or an attribute cannot be carried over.
std::vector<SeamCase> SeamCases() {
  return {
      {"Saved", false, false, {}, Source::Longer, Way::Renamed, ""},
      {"HardLinkSaved", true, false, {}, Source::Longer, Way::InPlace, ""},
      {"ShorterInPlace", true, false, {}, Source::Shorter, Way::InPlace, ""},
      {"FullDiskWritingTemporary", false, false, Full(3000), Source::Longer, Way::Renamed, "I/O エラー (28)"},
      {"FullDiskAtReservation", true, false, {.reserveError = ENOSPC}, Source::Longer, Way::InPlace, "I/O エラー (28)"},
      {"WriteFailsInPlace",
       true,
       false,
       {.writeError = EIO, .writeRoom = 3000},
       Source::Longer,
       Way::InPlace,
       "I/O エラー (5)"},
      {"SyncFailsAfterShortening", true, false, {.syncError = EIO}, Source::Shorter, Way::InPlace, "I/O エラー (5)"},
      {"RenameFails", false, false, {.renameError = EIO}, Source::Longer, Way::Renamed, "I/O エラー (5)"},
      {"ForeignOwner", false, false, {.saver = 1000, .owner = 1001}, Source::Longer, Way::InPlace, ""},
      {"OwnerCannotBeRestored",
       false,
       false,
       {.ownerError = EPERM, .saver = 0, .group = 4242},
       Source::Longer,
       Way::InPlace,
       ""},
      {"AttributeCannotBeCopied", false, true, {.setAttributeError = ENOTSUP}, Source::Longer, Way::InPlace, ""},
      {"SourceThrowsWritingTemporary", false, false, {}, Source::ThrowsAfterAPiece, Way::Renamed, "the encoder failed"},
      {"SourceThrowsInPlace", true, false, {}, Source::ThrowsAfterAPiece, Way::InPlace, "the encoder failed"},
  };
}

class FileIOSeam : public ::testing::TestWithParam<SeamCase> {
 protected:
  ScratchFolder folder_;
};

TEST_P(FileIOSeam, FailureLeavesTheOldFileAndTheWayFollowsTheRule) {
  const SeamCase& row = GetParam();
  const std::string path = folder_ / "f.dat";
  ScratchFolder::Write(path, OldBytes());
  if (row.hardLink) std::filesystem::create_hard_link(path, folder_ / "g.dat");
  if (row.attribute && ::setxattr(path.c_str(), "user.origin", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the file system has no extended attributes";
  }
  const auto names = folder_.Names();
  struct stat before {};
  // Read straight from the system, not through the faulty layer, so the inode compared later is
  // the real one.
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  FaultyFileSystem files(row.faults, path);
  const std::string bytes = NewBytes(row.source);
  std::string message;
  try {
    rtl::FileReplacement(files, path).Write(SourceOf(row.source, bytes));
  } catch (const rtl::Exception& error) {
    message = error.Message();
  } catch (const std::exception& error) {
    message = error.what();
  }

  // An empty message means nothing was thrown, and the content check below relies on that to
  // choose between new and old bytes.
  EXPECT_EQ(message, row.message);
  EXPECT_EQ(folder_.Names(), names) << "a temporary file was left";
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  if (row.way == Way::InPlace) {
    EXPECT_EQ(files.Renames(), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written in place";
  } else {
    // Not exactly one: a full disk or a throwing source ends the save before the rename is
    // reached.
    EXPECT_LE(files.Renames(), 1);
  }
  const std::string now = ScratchFolder::Read(path);
  EXPECT_TRUE(now == (message.empty() ? bytes : OldBytes()))
      << (message.empty() ? "the new bytes did not arrive" : "the old file changed") << "; it has " << now.size()
      << " bytes";
  if (row.hardLink) {
    // Both names must still show the same bytes, whether the save succeeded or was undone.
    EXPECT_TRUE(ScratchFolder::Read(folder_ / "g.dat") == now);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FileIOSeam, ::testing::ValuesIn(SeamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk in place stops at the reservation, before any old byte changes.
TEST(FileIOSeamReserve, FullDiskInPlaceWritesNothing) {
  ScratchFolder folder;
  const std::string path = folder / "f.dat";
  ScratchFolder::Write(path, OldBytes());
  std::filesystem::create_hard_link(path, folder / "g.dat");
  FaultyFileSystem files({.reserveError = ENOSPC}, path);
  // The temporary string lives until the end of this full expression, so the source can read it
  // throughout Write.
  EXPECT_THROW(rtl::FileReplacement(files, path).Write(rtl::SinglePiece(NewBytes(Source::Longer))),
               rtl::EReplaceFileError);
  // Also fails if no reservation was attempted, because an empty optional does not equal 0.
  EXPECT_EQ(files.WrittenWhenRefused(), 0u);
}

}  // namespace
