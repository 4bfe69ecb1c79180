// Runs the lsystem-render program as a child process with given arguments,
// locale, standard input and standard output, and collects what it printed
// and how it ended. The program's path is RENDER_PATH.
#pragma once

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace render_child {

struct Run {
  int Status = -1;  // exit status, or 128 + the signal
  std::string Out;
  std::string Err;
};

struct Setting {
  std::string Locale = "";      // LC_ALL of the child; empty: C
  std::string Input = "";       // its standard input
  std::string InputPath = "";   // standard input comes from this file instead ("-": closed)
  std::string OutputPath = "";  // standard output goes to this file instead of a pipe ("-": closed)
  unsigned long MemoryKb = 0;   // address-space limit (ulimit -v); 0: none
};

inline std::string Drain(int fd) {
  std::string text;
  std::array<char, 65536> buffer;
  for (ssize_t count; (count = ::read(fd, buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), count);
  ::close(fd);
  return text;
}

[[noreturn]] inline void StartChild(const std::vector<std::string>& arguments, const Setting& setting, int in, int out,
                                    int err) {
  if (setting.InputPath == "-") ::close(0);
  else if (!setting.InputPath.empty()) ::dup2(::open(setting.InputPath.c_str(), O_RDONLY), 0);
  else ::dup2(in, 0);
  if (setting.OutputPath == "-") ::close(1);
  else if (!setting.OutputPath.empty())
    ::dup2(::open(setting.OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
  else ::dup2(out, 1);
  ::dup2(err, 2);
  ::setenv("LC_ALL", setting.Locale.empty() ? "C" : setting.Locale.c_str(), 1);
  if (const char* path = std::getenv("LSYS_TEST_LOCPATH")) ::setenv("LOCPATH", path, 1);
  if (setting.MemoryKb) {
    const rlimit limit{setting.MemoryKb * 1024, setting.MemoryKb * 1024};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  std::vector<char*> argv{const_cast<char*>(RENDER_PATH)};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

inline Run RunRender(const std::vector<std::string>& arguments, const Setting& setting = {}) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    StartChild(arguments, setting, in[0], out[1], err[1]);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The input is small (a parameter file) and fits the pipe.
  if (!setting.Input.empty() && ::write(in[1], setting.Input.data(), setting.Input.size()) < 0) {
  }
  ::close(in[1]);
  Run run;
  // stderr stays small; stdout is read first so a large one cannot block the child.
  run.Out = Drain(out[0]);
  run.Err = Drain(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace render_child
