#pragma once

// What the processor offers, as the C library found out when the program
// started. The compiler's __builtin_cpu_supports links in start-up code of
// its own that asks the processor again at every start of the program,
// each question trapped by a hypervisor where there is one: a third of a
// millisecond, as much as listing a thousand bookmarks takes. Every run-time
// choice of instructions asks here, so that no file brings that code back.

#if defined(__x86_64__)
#include <features.h>
#endif

#if defined(__x86_64__) && defined(__GLIBC__)
#if defined(__clang__) && !defined(_Bool)
// The header is C's, and clang's C++ has no _Bool; it is bool by the ABI.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define LINKSHELF_FEATURE(glibcName, gccName) CPU_FEATURE_ACTIVE(glibcName)
#elif defined(__x86_64__)
#define LINKSHELF_FEATURE(glibcName, gccName) (__builtin_cpu_init(), __builtin_cpu_supports(gccName) != 0)
#endif

#if defined(__x86_64__)
namespace linkshelf {

inline bool HasAvx2() { return LINKSHELF_FEATURE(AVX2, "avx2"); }
inline bool HasPopcnt() { return LINKSHELF_FEATURE(POPCNT, "popcnt"); }
inline bool HasBmi2() { return LINKSHELF_FEATURE(BMI2, "bmi2"); }
// AVX-512 foundation with its byte and word instructions.
inline bool HasAvx512Bw() { return LINKSHELF_FEATURE(AVX512F, "avx512f") && LINKSHELF_FEATURE(AVX512BW, "avx512bw"); }
inline bool HasAvx512Dq() { return LINKSHELF_FEATURE(AVX512DQ, "avx512dq"); }

}  // namespace linkshelf
#endif

#undef LINKSHELF_FEATURE
