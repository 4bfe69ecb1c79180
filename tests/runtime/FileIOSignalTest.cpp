// SIGINT, SIGTERM, SIGHUP and SIGXFSZ arriving in the middle of a save, with
// the cleanup installed: the process dies of the signal, the temporary file is
// gone, and a file written in place has its old bytes back. The saving child
// sends the signal to itself from the byte source, or meets a file-size limit,
// so the moment is exact.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "runtime/FileIO.h"
#include "runtime/SignalCleanup.h"
#include "tests/runtime/ChildProcess.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

// An old file, with a second name where the save must go in place; checks
// that the child died of the signal and left the folder as it found it.
class SignalledSave {
 public:
  explicit SignalledSave(bool hardLink) : path_(folder_ / "f.dat") {
    ScratchFolder::Write(path_, old_);
    if (hardLink) std::filesystem::create_hard_link(path_, folder_ / "g.dat");
    names_ = folder_.Names();
  }
  const std::string& Path() const { return path_; }

  void Run(int signal, const std::function<void()>& save) const {
    const int status = RunInChild([&] {
      rtl::SignalCleanup::Install();
      save();
      return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(folder_.Names(), names_) << "a temporary file was left";
    EXPECT_TRUE(ScratchFolder::Read(path_) == old_) << "the old file changed";
  }

 private:
  ScratchFolder folder_;
  std::string path_;
  std::string old_ = "old\r\n" + std::string(30000, 'o');
  std::vector<std::string> names_;
};

struct SignalCase {
  const char* name;
  int signal;
  bool hardLink;
  int atCall = 2;  // of the byte source; the 4th, after three pieces, says there are no more
};

void PrintTo(const SignalCase& row, std::ostream* out) { *out << row.name; }

class FileIOSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(FileIOSignal, SaveEndsWithTheSignalAndLeavesTheOldFile) {
  const SignalCase& row = GetParam();
  const SignalledSave save(row.hardLink);
  save.Run(row.signal, [&] {
    const std::string piece(40000, 'n');
    int pieces = 0;
    rtl::ReplaceFile(save.Path(), [&]() -> std::string_view {
      if (++pieces == row.atCall) ::raise(row.signal);
      return pieces <= 3 ? std::string_view(piece) : std::string_view();
    });
  });
}

INSTANTIATE_TEST_SUITE_P(Signals, FileIOSignal,
                         ::testing::Values(SignalCase{"InterruptWritingTemporary", SIGINT, false},
                                           SignalCase{"TerminateWritingTemporary", SIGTERM, false},
                                           SignalCase{"HangUpWritingTemporary", SIGHUP, false},
                                           SignalCase{"InterruptInPlace", SIGINT, true},
                                           SignalCase{"TerminateInPlace", SIGTERM, true},
                                           SignalCase{"InterruptAfterTheLastPiece", SIGINT, false, 4},
                                           SignalCase{"InterruptInPlaceAfterTheLastPiece", SIGINT, true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file-size limit without SIGXFSZ ignored: the kernel's own signal at the
// limit, which would otherwise leave the temporary file, or a cut file in place.
class FileIOSizeLimitSignal : public ::testing::TestWithParam<bool> {};

TEST_P(FileIOSizeLimitSignal, EndsWithItsSignalAndLeavesTheOldFile) {
  const SignalledSave save(GetParam());
  save.Run(SIGXFSZ, [&] {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 50000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    rtl::ReplaceFile(save.Path(), std::string(100000, 'n'));
  });
}

INSTANTIATE_TEST_SUITE_P(Ways, FileIOSizeLimitSignal, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "InPlace" : "WritingTemporary"); });

}  // namespace
