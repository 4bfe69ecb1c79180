// How much address space is left below the process's limit (ulimit -v), so
// that work on threads starts no more threads than there is room for. Knows
// nothing of the work itself.
#pragma once

#include <cstddef>

namespace rtl {

// How many new threads have room below the limit, each with its stack, the
// malloc arena glibc reserves for it and workBytes of its own, once margin
// bytes are kept for the rest of the program; SIZE_MAX where there is no limit.
std::size_t ThreadsWithRoom(std::size_t margin, std::size_t workBytes);

}  // namespace rtl
