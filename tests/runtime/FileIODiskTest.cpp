// Saves on the real disk where a careless replacement loses something: each
// row names what must survive and checks it. Rows that act as another user
// need root to set up, and skip cleanly without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "runtime/FileErrors.h"
#include "runtime/FileIO.h"
#include "tests/runtime/ChildProcess.h"
#include "tests/runtime/FileSizeLimit.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

constexpr uid_t OtherOwner = 65534;  // owns the files of "another owner"
constexpr uid_t SaverUser = 4243;    // the saving user where the tests run as root
constexpr gid_t SharedGroup = 4242;  // a group the saver belongs to

// Who saves. Unprivileged: a user whom permissions bind, the test user itself
// when not root. Other: a user other than the files' owner, needs root.
enum class Saver { Self, Unprivileged, Other };

struct DiskCase {
  const char* name;
  const char* survives;
  Saver saver;
  // Prepares the folder (as the test user) and returns the path to save.
  std::function<std::string(const ScratchFolder&)> prepare;
  rlim_t sizeLimit;  // 0: none
  bool saveFails;
  const char* created;  // the file a save through a link makes, or nullptr
  std::function<void(const ScratchFolder&)> check;
};

void PrintTo(const DiskCase& row, std::ostream* out) { *out << row.name; }

bool IsRoot() { return ::geteuid() == 0; }

const std::string& OldBytes() {
  static const std::string bytes = "old contents\r\n" + std::string(2000, 'o');
  return bytes;
}
const std::string& NewBytes() {
  static const std::string bytes = "new contents\r\n" + std::string(100000, 'n');
  return bytes;
}

std::string OldFile(const ScratchFolder& folder, const std::string& name) {
  ScratchFolder::Write(folder / name, OldBytes());
  return folder / name;
}

void Own(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
  if (::chown(path.c_str(), owner, group) != 0 || ::chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot hand " + path + " over");
  }
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

struct stat StatusOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

// An access ACL that also lets OtherOwner read and write: the kernel's
// binary form of user::rw-, user:65534:rw-, group::r--, mask::rw-, other::r--.
std::string AccessAcl() {
  std::string acl;
  const auto add = [&acl](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) acl.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  add(2, 4);  // version
  const struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 6, 0xFFFFFFFF},
                 {0x02, 6, OtherOwner},
                 {0x04, 4, 0xFFFFFFFF},
                 {0x10, 6, 0xFFFFFFFF},
                 {0x20, 4, 0xFFFFFFFF}};
  for (const auto& entry : entries) {
    add(entry.tag, 2);
    add(entry.perm, 2);
    add(entry.id, 4);
  }
  return acl;
}

std::vector<DiskCase> DiskCases() {
  return {
      {"HardLink", "one file under both names, both with the new bytes", Saver::Self,
       [](const ScratchFolder& folder) {
         const std::string path = OldFile(folder, "a.dat");
         std::filesystem::create_hard_link(path, folder / "b.dat");
         return path;
       },
       0, false, nullptr,
       [](const ScratchFolder& folder) {
         EXPECT_EQ(InodeOf(folder / "a.dat"), InodeOf(folder / "b.dat"));
         EXPECT_EQ(StatusOf(folder / "b.dat").st_nlink, 2u);
         EXPECT_TRUE(ScratchFolder::Read(folder / "b.dat") == NewBytes());
       }},
      {"GroupWritableOfAnotherOwner", "the owner, the group and its write access", Saver::Other,
       [](const ScratchFolder& folder) {
         const std::string path = OldFile(folder, "shared.dat");
         Own(path, OtherOwner, SharedGroup, 0664);
         return path;
       },
       0, false, nullptr,
       [](const ScratchFolder& folder) {
         const struct stat info = StatusOf(folder / "shared.dat");
         EXPECT_EQ(info.st_uid, OtherOwner);
         EXPECT_EQ(info.st_gid, SharedGroup);
         EXPECT_EQ(info.st_mode & 07777, 0664u);
         EXPECT_TRUE(ScratchFolder::Read(folder / "shared.dat") == NewBytes());
       }},
      {"ExtendedAttributes", "a user attribute and the access ACL", Saver::Self,
       [](const ScratchFolder& folder) {
         const std::string path = OldFile(folder, "tagged.dat");
         const std::string acl = AccessAcl();
         if (::setxattr(path.c_str(), "user.origin", "kept", 4, 0) != 0 ||
             ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
           return std::string();  // no extended attributes here
         }
         return path;
       },
       0, false, nullptr,
       [](const ScratchFolder& folder) {
         const std::string path = folder / "tagged.dat";
         EXPECT_EQ(Attribute(path, "user.origin"), "kept");
         EXPECT_TRUE(Attribute(path, "system.posix_acl_access") == AccessAcl()) << "the ACL changed";
         EXPECT_TRUE(ScratchFolder::Read(path) == NewBytes());
       }},
      {"DanglingLink", "the link, which now names the created file", Saver::Self,
       [](const ScratchFolder& folder) {
         std::filesystem::create_symlink("made.dat", folder.Path() / "link.dat");
         return folder / "link.dat";
       },
       0, false, "made.dat",
       [](const ScratchFolder& folder) {
         EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "link.dat"));
         EXPECT_TRUE(ScratchFolder::Read(folder / "made.dat") == NewBytes());
       }},
      {"ReadOnlyFolderWithFileSizeLimit", "every old byte and the old length", Saver::Unprivileged,
       [](const ScratchFolder& folder) {
         const std::string path = OldFile(folder, "pic.bmp");
         if (IsRoot()) Own(path, SaverUser, SaverUser, 0644);
         ::chmod(folder.Path().c_str(), 0555);
         return path;
       },
       10000, true, nullptr,
       [](const ScratchFolder& folder) {
         EXPECT_TRUE(ScratchFolder::Read(folder / "pic.bmp") == OldBytes()) << "the old file changed";
       }},
      {"StickyFolder", "the other owner's world-writable file, as an overwrite writes it", Saver::Other,
       [](const ScratchFolder& folder) {
         ::chmod(folder.Path().c_str(), 01777);
         const std::string path = OldFile(folder, "open.dat");
         Own(path, OtherOwner, OtherOwner, 0666);
         return path;
       },
       0, false, nullptr,
       [](const ScratchFolder& folder) {
         EXPECT_EQ(StatusOf(folder / "open.dat").st_uid, OtherOwner);
         EXPECT_TRUE(ScratchFolder::Read(folder / "open.dat") == NewBytes());
       }},
  };
}

// Drops to the saver and saves; exit 0 when saved, 1 when the save failed
// with an error of the file layer, 2 when the user could not be changed.
int SaveAs(Saver saver, const std::string& path, rlim_t sizeLimit) {
  if (saver != Saver::Self && IsRoot()) {
    const gid_t groups[] = {SharedGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(SaverUser) != 0 || ::setuid(SaverUser) != 0) return 2;
  }
  std::optional<FileSizeLimit> limit;
  if (sizeLimit != 0) limit.emplace(sizeLimit);
  try {
    rtl::ReplaceFile(path, NewBytes());
  } catch (const rtl::EReplaceFileError&) {
    return 1;
  }
  return 0;
}

class FileIODisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(FileIODisk, SaveKeepsWhatAnOverwriteKeeps) {
  const DiskCase& row = GetParam();
  if (row.saver == Saver::Other && !IsRoot()) GTEST_SKIP() << "making another user's file needs root";
  ScratchFolder folder;
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);  // the saver can reach and, unless a row says not, write it
  const std::string path = row.prepare(folder);
  if (path.empty()) GTEST_SKIP() << "the file system has no extended attributes";
  auto namesAfter = folder.Names();
  if (row.created != nullptr) namesAfter.push_back(row.created);
  std::sort(namesAfter.begin(), namesAfter.end());
  const int status = RunInChild([&] { return SaveAs(row.saver, path, row.sizeLimit); });
  ::chmod(folder.Path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  ASSERT_EQ(WEXITSTATUS(status), row.saveFails ? 1 : 0) << "must survive: " << row.survives;
  EXPECT_EQ(folder.Names(), namesAfter) << "files appeared or vanished";
  SCOPED_TRACE(std::string("must survive: ") + row.survives);
  row.check(folder);
}

INSTANTIATE_TEST_SUITE_P(Replacement, FileIODisk, ::testing::ValuesIn(DiskCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
