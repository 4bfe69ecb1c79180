// How much address space is left below the process's limit (ulimit -v), so
// that work on threads starts no more threads than there is room for. Knows
// nothing of the work itself.
#pragma once

#include <cstddef>

namespace rtl {

// The bytes left below the limit; SIZE_MAX where there is none.
std::size_t AddressSpaceLeft();

// What a new thread takes of it before it does any work: its stack and the
// malloc arena that glibc reserves for it.
std::size_t ThreadBytes();

}  // namespace rtl
