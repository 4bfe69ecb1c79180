// SIGINT and SIGTERM arriving in the middle of a save, with the cleanup
// installed: the process dies of the signal, the temporary file is gone, and
// a file written in place has its old bytes back. The saving child sends the
// signal to itself from the byte source, so the moment is exact.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>

#include "runtime/FileIO.h"
#include "runtime/SignalCleanup.h"
#include "tests/runtime/ChildProcess.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

struct SignalCase {
  const char* name;
  int signal;
  bool hardLink;  // sends the save in place
};

void PrintTo(const SignalCase& row, std::ostream* out) { *out << row.name; }

class FileIOSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(FileIOSignal, SaveEndsWithTheSignalAndLeavesTheOldFile) {
  const SignalCase& row = GetParam();
  ScratchFolder folder;
  const std::string path = folder / "f.dat";
  const std::string old = "old\r\n" + std::string(30000, 'o');
  ScratchFolder::Write(path, old);
  if (row.hardLink) std::filesystem::create_hard_link(path, folder / "g.dat");
  const auto names = folder.Names();

  const int status = RunInChild([&] {
    rtl::SignalCleanup::Install();
    const std::string piece(40000, 'n');
    int pieces = 0;
    rtl::ReplaceFile(path, [&]() -> std::string_view {
      if (++pieces == 2) ::raise(row.signal);
      return pieces <= 3 ? std::string_view(piece) : std::string_view();
    });
    return 0;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << "status " << status;
  EXPECT_EQ(folder.Names(), names) << "a temporary file was left";
  EXPECT_TRUE(ScratchFolder::Read(path) == old) << "the old file changed";
}

INSTANTIATE_TEST_SUITE_P(Signals, FileIOSignal,
                         ::testing::Values(SignalCase{"InterruptWritingTemporary", SIGINT, false},
                                           SignalCase{"TerminateWritingTemporary", SIGTERM, false},
                                           SignalCase{"InterruptInPlace", SIGINT, true},
                                           SignalCase{"TerminateInPlace", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
