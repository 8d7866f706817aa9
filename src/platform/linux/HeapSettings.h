#pragma once

#include <malloc.h>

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

// Buffers up to the threshold's limit (32 MiB on 64-bit systems) come from
// the heap, and up to 128 MiB of freed memory stays there for the next
// operation; a program that has handled a large file keeps that much more
// resident afterwards.
inline void KeepWholeFileBuffersInTheHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

}  // namespace linkshelf
