// Kills a save with SIGKILL at chosen points (the temporary file just made,
// half the data written, everything written but not yet renamed) and checks
// that the old file is still whole and at most one temporary file is left.
// The saving child runs under ptrace, so each point is hit exactly, not by timing.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ParamFile.h"
#include "app/PictureExport.h"
#include "tests/hostile/SaveJob.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

// Each case runs the saving child on a fresh folder, through RunAndKill, then judges what the
// folder holds. RunAndKill turns the chosen point into a condition on the child's system calls,
// which it steps through one stop at a time; a case with no kill point runs untraced. A completed
// save must leave the bytes NewBytes builds from the shared job, an interrupted one the old bytes,
// if there were any. Tracing reads x86-64 registers, so elsewhere the test skips.
enum class KillAt { Never, TemporaryCreated, HalfWritten, BeforeRename };
enum class Job { Params, Jpeg, Bmp };

struct KillCase {
  const char* name;
  Job job;
  KillAt at;
  // When false, the killed save must leave no file under the target name.
  bool oldFileExists;
};

void PrintTo(const KillCase& row, std::ostream* out) { *out << row.name; }

// The filter index given here must select the format that NewBytes expects for the same job.
std::vector<std::string> ChildArguments(Job job, const std::string& path) {
  switch (job) {
    case Job::Params: return {SAVE_CHILD_PATH, "params", path};
    case Job::Jpeg: return {SAVE_CHILD_PATH, "picture", path, "2"};
    case Job::Bmp: return {SAVE_CHILD_PATH, "picture", path, "4"};
  }
  return {};
}

std::string NewBytes(Job job) {
  if (job == Job::Params) return FormatParamFile(SaveJobDepth, SaveJobFields());
  const PictureExport picture(SaveJobCanvas());
  const auto& bytes = job == Job::Jpeg ? picture.JpegData() : picture.BmpData();
  return {bytes.begin(), bytes.end()};
}

// The size check comes first so that size() - 4 cannot wrap and something must stand between stem
// and suffix. For figure.dat the stem has 12 characters, so ".figure.dat.tmp" (15) fails and
// ".figure.dat.x.tmp" (17) passes.
bool IsTemporaryOf(const std::string& name, const std::string& target) {
  const std::string stem = "." + target + ".";
  return name.size() > stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

#if defined(__x86_64__)

// Empty when the link cannot be read; the caller then finds no slash and ignores the descriptor.
// readlink adds no terminator, so the length bounds the string.
std::string FdTarget(pid_t pid, long long fd) {
  char link[PATH_MAX] = {};
  const std::string proc = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(proc.c_str(), link, sizeof link - 1);
  return length > 0 ? std::string(link, static_cast<std::size_t>(length)) : std::string();
}

// Runs the child under ptrace and kills it at the point; returns the child's
// wait status, and whether the point was reached.
struct TraceResult {
  // Raw wait status, to be decoded with WIFEXITED and its kin.
  int status = 0;
  // Tells our own kill from a child that ended before the point.
  bool killedAtPoint = false;
  std::string failure;
};

TraceResult RunAndKill(const std::vector<std::string>& arguments, const std::string& folder, KillAt at) {
  TraceResult result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A traced child must not run the leak check at its exit: it uses ptrace itself.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (at != KillAt::Never) {
      // The stop that follows lets the parent set its options before the exec.
      if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(120);
      ::raise(SIGSTOP);
    }
    ::execv(argv[0], argv.data());
    ::_exit(121);
  }
  if (at == KillAt::Never) {
    ::waitpid(pid, &result.status, 0);
    return result;
  }

  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child refused tracing exits with 120 and is reported here.
  if (!WIFSTOPPED(status)) {
    result.failure = "the child did not stop for the tracer";
    result.status = status;
    return result;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC));
  // Entry and exit stops look alike, so they are told apart by turns. An extra or missed flip
  // would swap the two for the rest of the run.
  bool inSyscall = false;
  std::set<long long> folderFds;  // files opened in the folder: the temporary one, or the target itself
  int temporaryWrites = 0;
  // Zero at first, which swallows the SIGSTOP the child raised for the tracer.
  int signal = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    signal = 0;
    if (::waitpid(pid, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    // PTRACE_O_TRACESYSGOOD sets bit 0x80 on system call stops, which separates them from a plain
    // SIGTRAP.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // The exec event carries its number above bit 16; its SIGTRAP must not be delivered, or it
      // could kill the child.
      if (status >> 16 == 0) signal = WSTOPSIG(status);  // a real signal: hand it on
      continue;
    }
    inSyscall = !inSyscall;
    user_regs_struct regs{};
    ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    // rax is overwritten by the result, while orig_rax keeps the call's number at both stops.
    const auto number = static_cast<long long>(regs.orig_rax);
    bool kill = false;
    // Looked at on exit, since the descriptor is not known before; a negative rax is an error.
    if (!inSyscall && (number == SYS_open || number == SYS_openat) && static_cast<long long>(regs.rax) >= 0) {
      const std::string opened = FdTarget(pid, static_cast<long long>(regs.rax));
      const auto slash = opened.find_last_of('/');
      if (slash != std::string::npos && opened.substr(0, slash) == folder) {
        folderFds.insert(static_cast<long long>(regs.rax));
        kill = at == KillAt::TemporaryCreated && opened.size() > 4 && opened.compare(opened.size() - 4, 4, ".tmp") == 0;
      }
    } else if (!inSyscall && number == SYS_close) {
      // Forgotten on close, because the kernel reuses descriptor numbers for unrelated files.
      folderFds.erase(static_cast<long long>(regs.rdi));
    } else if (inSyscall && number == SYS_write && folderFds.count(static_cast<long long>(regs.rdi)) > 0 &&
               at == KillAt::HalfWritten) {
      // The first write is cut to half its length; the saver then writes the
      // rest, and dies as it starts to.
      if (temporaryWrites++ == 0) {
        // rdx is the length argument: a request of 65536 bytes becomes 32768, and the child sees a
        // short write.
        regs.rdx /= 2;
        ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
      } else {
        kill = true;
      }
    } else if (inSyscall && (number == SYS_rename || number == SYS_renameat || number == SYS_renameat2)) {
      // Taken at the entry stop, before the rename is carried out.
      kill = at == KillAt::BeforeRename;
    }
    // The second wait reaps the child and replaces the stop status with the death by SIGKILL that
    // the test asserts.
    if (kill) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.killedAtPoint = true;
      break;
    }
  }
  result.status = status;
  return result;
}

#endif

class SaveKillTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(SaveKillTest, OldFileStaysWholeAndOnlyATemporaryFileIsLeft) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the tracer reads x86-64 registers";
#else
  const KillCase& row = GetParam();
  ScratchFolder folder;
  const std::string name = row.job == Job::Params ? "figure.dat" : "figure.pic";
  const std::string path = folder / name;
  const std::string oldBytes = "the previous contents\r\n" + std::string(100000, 'o');
  if (row.oldFileExists) ScratchFolder::Write(path, oldBytes);

  // The folder is made canonical because /proc links give resolved paths; through a symbolic link
  // the comparison would not match and the kill point would be missed.
  const TraceResult result =
      RunAndKill(ChildArguments(row.job, path), std::filesystem::canonical(folder.Path()).string(), row.at);
  ASSERT_TRUE(result.failure.empty()) << result.failure;

  const auto names = folder.Names();
  if (row.at == KillAt::Never) {
    ASSERT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << "status " << result.status;
    EXPECT_EQ(names, std::vector<std::string>{name});
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of contents.
    EXPECT_TRUE(ScratchFolder::Read(path) == NewBytes(row.job)) << "the saved file is not the new contents";
    return;
  }
  // Without this, a save that bypassed the watched calls would pass without being interrupted.
  ASSERT_TRUE(result.killedAtPoint) << "the save ended before the kill point; status " << result.status;
  ASSERT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGKILL);

  std::vector<std::string> temporaries;
  bool targetSeen = false;
  for (const auto& entry : names) {
    if (entry == name) {
      targetSeen = true;
    } else {
      EXPECT_TRUE(IsTemporaryOf(entry, name)) << "left behind: " << entry;
      temporaries.push_back(entry);
    }
  }
  // None at all is accepted too.
  EXPECT_LE(temporaries.size(), 1u);
  EXPECT_EQ(targetSeen, row.oldFileExists);
  if (row.oldFileExists) {
    EXPECT_TRUE(ScratchFolder::Read(path) == oldBytes) << "the old file was changed";
  }
#endif
}

// Each job has a completing case as its control: it shows that the child can save at all, which
// the killed cases cannot.
INSTANTIATE_TEST_SUITE_P(Saves, SaveKillTest,
                         ::testing::Values(KillCase{"ParamsCompletes", Job::Params, KillAt::Never, true},
                                           KillCase{"ParamsAtTemporary", Job::Params, KillAt::TemporaryCreated, true},
                                           KillCase{"ParamsHalfWritten", Job::Params, KillAt::HalfWritten, true},
                                           KillCase{"ParamsBeforeRename", Job::Params, KillAt::BeforeRename, true},
                                           KillCase{"NewParamsHalfWritten", Job::Params, KillAt::HalfWritten, false},
                                           KillCase{"JpegCompletes", Job::Jpeg, KillAt::Never, true},
                                           KillCase{"JpegHalfWritten", Job::Jpeg, KillAt::HalfWritten, true},
                                           KillCase{"JpegBeforeRename", Job::Jpeg, KillAt::BeforeRename, true},
                                           KillCase{"BmpCompletes", Job::Bmp, KillAt::Never, true},
                                           KillCase{"BmpAtTemporary", Job::Bmp, KillAt::TemporaryCreated, true},
                                           KillCase{"BmpHalfWritten", Job::Bmp, KillAt::HalfWritten, true},
                                           KillCase{"BmpBeforeRename", Job::Bmp, KillAt::BeforeRename, true},
                                           KillCase{"NewBmpBeforeRename", Job::Bmp, KillAt::BeforeRename, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
