// The progress line of a long render, as a person sees it: on a terminal it
// shows the pass, its percent and the time left; into a pipe, or with
// --quiet, nothing at all. The render runs on a pseudo-terminal and is ended
// once the test has seen enough.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/runtime/ScratchFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Stderr { Terminal, Pipe };

struct LineCase {
  const char* Name;
  Stderr To;
  std::vector<std::string> Extra;  // options after the render's own
  bool Shows;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.Name; }

// Reads what fd gives until wanted appears in it or the time runs out.
std::string ReadUntil(int fd, const std::string& wanted, std::chrono::milliseconds wait) {
  std::string text;
  const Clock::time_point end = Clock::now() + wait;
  for (Clock::time_point now;
       (now = Clock::now()) < end && (wanted.empty() || text.find(wanted) == std::string::npos);) {
    pollfd p{fd, POLLIN, 0};
    const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
    if (::poll(&p, 1, ms) <= 0) continue;
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0) break;  // the child ended (EIO on a terminal)
    text.append(buffer, std::size_t(count));
  }
  return text;
}

// Starts the renderer with standard error on a terminal or a pipe; returns
// the child and the end the test reads.
pid_t Start(const std::vector<std::string>& args, Stderr to, int& reader) {
  int writer = -1;
  if (to == Stderr::Terminal) {
    if (::openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return -1;
  } else {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    reader = ends[0];
    writer = ends[1];
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::open("/dev/null", O_RDWR), 0);
    ::dup2(0, 1);
    ::dup2(writer, 2);
    ::close(reader);
    ::close(writer);
    ::setenv("LC_ALL", "C", 1);
    std::vector<char*> argv{const_cast<char*>(RENDER_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(writer);
  return pid;
}

class ProgressLine : public testing::TestWithParam<LineCase> {};

TEST_P(ProgressLine, ShowsOnATerminalOnly) {
  const LineCase& c = GetParam();
  const ScratchFolder folder;
  // Billions of moves with noise on one thread: a render of a minute or
  // more, far past the two seconds before the line shows.
  std::vector<std::string> args{"--depth", "14", "--noise", "0.01", "--threads", "1", "-o", folder / "x.bmp"};
  args.insert(args.end(), c.Extra.begin(), c.Extra.end());
  int reader = -1;
  const pid_t pid = Start(args, c.To, reader);
  ASSERT_GT(pid, 0);
  // Shown: until a line with its time left comes; silent: well past the start.
  const std::string seen =
      ReadUntil(reader, c.Shows ? "left" : "", c.Shows ? std::chrono::seconds(60) : std::chrono::seconds(4));
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(reader);
  if (!c.Shows) {
    EXPECT_EQ(seen, "");
    return;
  }
  EXPECT_NE(seen.find("\rlsystem-render: measuring "), std::string::npos) << seen;
  EXPECT_NE(seen.find("%, "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" left"), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressLine,
                         testing::Values(LineCase{"Terminal", Stderr::Terminal, {}, true},
                                         LineCase{"TerminalQuiet", Stderr::Terminal, {"--quiet"}, false},
                                         LineCase{"Pipe", Stderr::Pipe, {}, false}),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.Name); });

}  // namespace
