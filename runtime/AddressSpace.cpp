#include "runtime/AddressSpace.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace rtl {

namespace {

// The bytes left below the limit; SIZE_MAX where there is none.
std::size_t AddressSpaceLeft() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  unsigned long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const std::size_t used = std::size_t(pages) * std::size_t(::sysconf(_SC_PAGESIZE));
  return limit.rlim_cur > used ? std::size_t(limit.rlim_cur - used) : 0;
}

// What a new thread takes before it does any work: its stack and its arena,
// a heap of 64 MB reserved whole.
std::size_t ThreadBytes() {
  constexpr std::size_t ArenaBytes = std::size_t(64) << 20;
  std::size_t stack = std::size_t(8) << 20;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }
  return stack + ArenaBytes;
}

}  // namespace

std::size_t ThreadsWithRoom(std::size_t margin, std::size_t workBytes) {
  const std::size_t left = AddressSpaceLeft();
  if (left == SIZE_MAX) return SIZE_MAX;
  return left > margin ? (left - margin) / (ThreadBytes() + workBytes) : 0;
}

}  // namespace rtl
