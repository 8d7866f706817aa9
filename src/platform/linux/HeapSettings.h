#pragma once

#include <malloc.h>

#include <cstdint>
#include <limits>

#include "store/FileIO.h"

// Every operation reads the data file whole and writes it whole, so one
// operation on a large collection allocates and frees buffers of the file's
// size (tens of megabytes at a hundred thousand bookmarks), and the next one
// does it again. With glibc's defaults, whether those buffers come back from
// the heap or are handed back to the system and faulted in page by page anew
// depends on the order of earlier frees (its mmap threshold moves, and the
// top of the heap is trimmed past twice that threshold): the same import
// then takes from one to two times as long. The program fixes both limits
// at once in main; the benchmarks make the same call, to measure what the
// program does.
namespace linkshelf {

// Every block comes from the heap, whatever its size: glibc cannot raise
// its mmap threshold past 32 MiB on 64-bit systems, and a buffer above it
// (the file of about 250,000 bookmarks and more) was mapped afresh, faulted
// in page by page and unmapped again by every operation, which made an
// operation on 400,000 bookmarks cost five times as much a bookmark as one
// on 100,000. Freed memory stays in the heap up to what one whole-file
// operation on a file at the size limit holds at once (the bytes read, the
// text rebuilt from them and the bytes written: three buffers of the
// file's size), so the next operation finds its buffers there; a program
// that has handled a large file keeps that much more resident afterwards.
inline constexpr std::uintmax_t kKeptFreeHeapBytes = 3 * kMaxReadBytes;
static_assert(kKeptFreeHeapBytes <= static_cast<std::uintmax_t>(std::numeric_limits<int>::max()));

inline void KeepWholeFileBuffersInTheHeap() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeapBytes));
}

}  // namespace linkshelf
