/*
 * Exercises the runtime's file reading and replacing against a real file system, together with the
 * error text it produces for errno values. Each fixture test works in its own scratch folder, runs
 * ReadFile or ReplaceFile there, then checks the bytes, the folder listing or the exception's
 * stage, code and message. Listing the folder is how leftover temporary files are noticed. Cases
 * that could hang or that need fewer rights run in a child process, whose exit code carries the
 * result back. Expected messages contain Linux errno numbers and system texts, so they hold on
 * that platform.
 */
#include "runtime/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/FileErrors.h"
#include "tests/runtime/FileSizeLimit.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

using rtl::EInOutError;
using rtl::EReplaceFileError;
using rtl::WriteStage;

// Codes without a text of their own fall back to the number in brackets, as with ENOSPC, which is
// 28 on Linux. Several codes share a text, so callers that must tell them apart need ErrorCode().
TEST(IoErrorMessage, MapsEachCauseToItsMessage) {
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {ENOENT, "ファイルが見つかりません"},
      {ENOTDIR, "ファイル名の指定が間違っています"},
      {EMFILE, "オープンしたファイルが多すぎます"},
      {ENFILE, "オープンしたファイルが多すぎます"},
      {EACCES, "ファイルへのアクセスが拒否されました"},
      {EPERM, "ファイルへのアクセスが拒否されました"},
      {EROFS, "ファイルへのアクセスが拒否されました"},
      {EISDIR, "ファイルへのアクセスが拒否されました"},
      {ENOSPC, "I/O エラー (28)"},
      {EBUSY, "I/O エラー (16)"},
      {EIO, "I/O エラー (5)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rtl::IoErrorMessage(c.code), c.message) << "errno " << c.code;
    EXPECT_EQ(EInOutError(c.code).ErrorCode(), c.code);
  }
}

// The create error appends the system's English text for the errno, so this expectation depends on
// the C library's wording and on messages staying untranslated.
TEST(FileErrors, PictureMessagesCarryPathAndSystemText) {
  EXPECT_EQ(rtl::EFCreateError("/no/such/a.bmp", ENOENT).Message(),
            "ファイル \"/no/such/a.bmp\" を作成できません。No such file or directory");
  EXPECT_EQ(rtl::EWriteError().Message(), "ストリームへの書き込みエラー");
}

class FileIO : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees another's files.
  ScratchFolder folder_;
};

// The bytes of the file at path, every piece rtl::ReadFile hands out.
std::string ReadBytes(const std::string& path) {
  std::string bytes;
  // Returning true asks for the next piece; returning false would end the read early.
  rtl::ReadFile(path, [&](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
  return bytes;
}

TEST_F(FileIO, ReadErrorsNameTheCause) {
  ScratchFolder::Write(folder_ / "plain", "x");
  // The first two cases share ENOENT but not the message: it depends on whether the parent folder
  // exists, so the errno alone cannot select the text.
  const struct {
    std::string path;
    int code;
    const char* message;
  } cases[] = {
      {folder_ / "missing.dat", ENOENT, "ファイルが見つかりません"},
      {folder_ / "no-folder/missing.dat", ENOENT, "ファイル名の指定が間違っています"},
      {folder_ / "plain/below.dat", ENOTDIR, "ファイル名の指定が間違っています"},
      {folder_.Path().string(), EISDIR, "ファイルへのアクセスが拒否されました"},
  };
  for (const auto& c : cases) {
    try {
      ReadBytes(c.path);
      // ADD_FAILURE records the failure and goes on, so one wrong case does not hide the later
      // ones.
      ADD_FAILURE() << c.path << " was read";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), c.message) << c.path;
      EXPECT_EQ(error.ErrorCode(), c.code) << c.path;
    }
  }
}

TEST_F(FileIO, ReadsEveryByte) {
  std::string bytes(200000, '\0');
  // Since 7 is odd, i * 7 % 256 runs through all 256 byte values before repeating, so NUL, CR, LF
  // and Ctrl-Z all occur and any text translation would show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  ScratchFolder::Write(folder_ / "all", bytes);
  EXPECT_EQ(ReadBytes(folder_ / "all"), bytes);
  ScratchFolder::Write(folder_ / "empty", "");
  EXPECT_EQ(ReadBytes(folder_ / "empty"), "");
}

TEST_F(FileIO, ReadStopsWhenTheTakerHasEnough) {
  ScratchFolder::Write(folder_ / "long", std::string(4'000'000, 'z'));
  std::size_t pieces = 0;
  // The first call yields 1 < 2 and asks for more, the second 2 < 2 and stops. A third call would
  // raise the count to 3 and fail the test.
  rtl::ReadFile(folder_ / "long", [&](std::string_view) { return ++pieces < 2; });
  EXPECT_EQ(pieces, 2u);
}

TEST_F(FileIO, ReplaceCreatesAndFullyReplaces) {
  const std::string path = folder_ / "f.dat";
  rtl::ReplaceFile(path, std::string(1000, 'o'));
  EXPECT_EQ(ScratchFolder::Read(path), std::string(1000, 'o'));
  // The new content is 5 bytes against 1000 before, so a write that did not drop the old tail
  // would show in the comparison.
  rtl::ReplaceFile(path, "new\r\n");
  EXPECT_EQ(ScratchFolder::Read(path), "new\r\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.dat"});
}

TEST_F(FileIO, ReplaceFromPiecesWritesThemInOrder) {
  const std::string path = folder_ / "pieces";
  ScratchFolder::Write(path, std::string(100, 'o'));
  const std::vector<std::string> pieces = {"BM", std::string(70000, 'x'), "end"};
  std::size_t next = 0;
  // An empty view ends the sequence. The views point into pieces, which outlives the call, so a
  // piece must not be a temporary string.
  rtl::ReplaceFile(path, [&]() -> std::string_view {
    if (next < pieces.size()) return pieces[next++];
    return {};
  });
  EXPECT_TRUE(ScratchFolder::Read(path) == "BM" + std::string(70000, 'x') + "end");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"pieces"});
}

TEST_F(FileIO, ReplaceKeepsPermissionsAndNewFilesFollowTheUmask) {
  const std::string kept = folder_ / "kept";
  ScratchFolder::Write(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  // The umask belongs to the whole process, so it is set to a known value and put back before the
  // checks. A new file gets 0666 & ~022 = 0644, while the existing one must keep 0640.
  const mode_t oldMask = ::umask(022);
  rtl::ReplaceFile(kept, "new");
  rtl::ReplaceFile(folder_ / "fresh", "new");
  ::umask(oldMask);

  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((folder_ / "fresh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(FileIO, ReplaceThroughALinkReplacesTheLinkedFile) {
  ScratchFolder::Write(folder_ / "real", "old");
  // The link text is relative and is resolved against the link's own folder, not the working
  // directory.
  std::filesystem::create_symlink("real", folder_.Path() / "link");
  rtl::ReplaceFile(folder_ / "link", "new");
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.Path() / "link"));
  EXPECT_EQ(ScratchFolder::Read(folder_ / "real"), "new");
}

// /dev/stdout and /proc/self/fd/N name a pipe by a link whose text
// ("pipe:[N]") is no file name: the bytes go into the pipe.
TEST_F(FileIO, ReplaceThroughADescriptorLinkWritesThePipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  rtl::ReplaceFile("/proc/self/fd/" + std::to_string(ends[1]), "through the pipe");
  ::close(ends[1]);
  char buffer[64];
  // Our write end is closed before this read, so if nothing was written the read returns 0 instead
  // of waiting.
  const ssize_t count = ::read(ends[0], buffer, sizeof buffer);
  ::close(ends[0]);
  // A failed read returns -1, which as a size_t would be an enormous length; max turns it into an
  // empty string.
  EXPECT_EQ(std::string(buffer, std::size_t(std::max<ssize_t>(count, 0))), "through the pipe");
}

TEST_F(FileIO, ReplaceFailuresTellTheStage) {
  const struct {
    std::string path;
    WriteStage stage;
    int code;
    const char* message;
  } cases[] = {
      {folder_ / "no-folder/f.dat", WriteStage::Create, ENOENT, "ファイル名の指定が間違っています"},
      {folder_.Path().string(), WriteStage::Create, EISDIR, "ファイルへのアクセスが拒否されました"},
      {"/dev/full", WriteStage::Write, ENOSPC, "I/O エラー (28)"},
  };
  for (const auto& c : cases) {
    try {
      rtl::ReplaceFile(c.path, "some bytes");
      ADD_FAILURE() << c.path << " was written";
    } catch (const EReplaceFileError& error) {
      EXPECT_EQ(error.Stage(), c.stage) << c.path;
      EXPECT_EQ(error.ErrorCode(), c.code) << c.path;
      EXPECT_EQ(error.Message(), c.message) << c.path;
    }
  }
  // Replacing a device by renaming a file over it would leave a regular file here, which root
  // could really cause.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(FileIO, FailedReplaceLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::string path = folder_ / "f.dat";
  const std::string old = "old contents\r\n";
  ScratchFolder::Write(path, old);
  {
    // 5000 bytes against a limit of 100 fail partway through the write. The limit covers the whole
    // process, so the inner scope lifts it before the checks below.
    const FileSizeLimit limit(100);
    try {
      rtl::ReplaceFile(path, std::string(5000, 'n'));
      ADD_FAILURE() << "the write went through";
    } catch (const EReplaceFileError& error) {
      EXPECT_EQ(error.Stage(), WriteStage::Write);
      EXPECT_EQ(error.ErrorCode(), EFBIG);
    }
  }
  EXPECT_EQ(ScratchFolder::Read(path), old);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"f.dat"});
}

// A named pipe that nobody has open at the other end must neither block the
// load nor the save. The calls run in a child under a watchdog, so that a
// regression fails instead of hanging the test run.
TEST_F(FileIO, PipesWithoutAPartnerDoNotBlock) {
  const std::string pipe = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Exit code 1 means that the read returned bytes, 2 that the save went through, 3 that it failed
  // with another error. A hang ends by SIGALRM, which is no exit code and so fails too. std::_Exit
  // runs no destructors, so the scratch folder stays for the parent.
  EXPECT_EXIT(
      {
        ::alarm(30);
        if (ReadBytes(pipe) != "") std::_Exit(1);
        try {
          rtl::ReplaceFile(pipe, "some bytes");
          std::_Exit(2);
        } catch (const EReplaceFileError& error) {
          const bool expected =
              error.Stage() == WriteStage::Create && error.ErrorCode() == ENXIO && error.Message() == "I/O エラー (6)";
          std::_Exit(expected ? 0 : 3);
        }
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// Runs check in a child process that cannot write to the folder: as "nobody"
// when the tests run as root (permissions do not bind root), as the user
// otherwise. The child's exit code is check's result.
void InFolderWithoutWriteAccess(const ScratchFolder& folder, bool (*check)(const std::string& folder)) {
  // mkdtemp makes the folder 0700, which would shut out another user entirely; 0555 lets it look
  // up names but not add or remove them.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
  // The group is given up before the user, because after setuid the process would no longer have
  // the right to change its group.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
        std::_Exit(check(folder.Path().string()) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Without write access the folder's contents could not be removed by an ordinary user when the
  // test ends.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
}

// True when replacing path is refused at the Create stage with exactly this message. Otherwise the
// reason goes to stderr, since this runs in the child and reports to the parent through its exit
// code.
bool Fails(const std::string& path, const char* message) {
  try {
    rtl::ReplaceFile(path, "new");
  } catch (const EReplaceFileError& error) {
    if (error.Stage() == WriteStage::Create && error.Message() == message) return true;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.Message().c_str());
    return false;
  }
  std::fprintf(stderr, "%s was written\n", path.c_str());
  return false;
}

TEST_F(FileIO, PermissionsDecideLikeAnOverwrite) {
  ScratchFolder::Write(folder_ / "writable", "old");
  ScratchFolder::Write(folder_ / "read-only", "old");
  // The child may run as a user who does not own the file, so write permission has to be given to
  // others as well.
  ASSERT_EQ(::chmod((folder_ / "writable").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((folder_ / "read-only").c_str(), 0444), 0);
  InFolderWithoutWriteAccess(folder_, [](const std::string& folder) {
    // A writable file in a folder without write access is written in place,
    // as an overwrite would; a read-only file and a new file are refused.
    rtl::ReplaceFile(folder + "/writable", "new");
    return Fails(folder + "/read-only", "ファイルへのアクセスが拒否されました") &&
           Fails(folder + "/new", "ファイルへのアクセスが拒否されました");
  });
  EXPECT_EQ(ScratchFolder::Read(folder_ / "writable"), "new");
  EXPECT_EQ(ScratchFolder::Read(folder_ / "read-only"), "old");
  // Neither the refused new file nor a temporary one may remain.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"read-only", "writable"}));
}

}  // namespace
