#pragma once

// What the processor offers, as the C library found out when the program
// started. The compiler's __builtin_cpu_supports links in start-up code of
// its own that asks the processor again at every start of the program,
// each question trapped by a hypervisor where there is one: a third of a
// millisecond, as much as listing a thousand bookmarks takes.

#if defined(__x86_64__)
#include <features.h>
#endif

#if defined(__x86_64__) && defined(__GLIBC__)
#define LINKSHELF_PROCESSOR_FEATURES 1
#if defined(__clang__) && !defined(_Bool)
// The header is C's, and clang's C++ has no _Bool; it is bool by the ABI.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

namespace linkshelf {

inline bool HasAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
inline bool HasPopcnt() { return CPU_FEATURE_ACTIVE(POPCNT); }

}  // namespace linkshelf
#endif
