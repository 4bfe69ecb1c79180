// Runs a piece of work in a forked child and returns its wait status, for
// tests that change the user, set limits or take signals without touching
// the test process. The work's return value is the child's exit code.
#pragma once

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

inline int RunInChild(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 125;
    try {
      code = work();
    } catch (...) {
      code = 126;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}
