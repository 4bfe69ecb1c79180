// Runs a piece of work in a child process under a 4 GB address-space limit and
// says how it ended, so an input that would exhaust memory cannot take the
// machine with it. Sanitizers need more address space than that: callers skip.
#pragma once

#include <exception>
#include <functional>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/Errors.h"

enum class ChildEnd { Message, OutOfMemory, Finished, Other };

inline ChildEnd RunWithLimitedMemory(const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{4ull << 30, 4ull << 30};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
      work();
    } catch (const rtl::Exception&) {
      ::_exit(0);
    } catch (const std::bad_alloc&) {
      ::_exit(1);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return ChildEnd::Other;
  switch (WEXITSTATUS(status)) {
    case 0: return ChildEnd::Message;
    case 1: return ChildEnd::OutOfMemory;
    case 2: return ChildEnd::Finished;
    default: return ChildEnd::Other;
  }
}
