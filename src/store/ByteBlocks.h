#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What the sweeps over a data file's text look for, 64 bytes at a time: its
// ">" marks and CR line ends, one bit a byte, and whether every byte is
// ASCII. Inline, since each sweep calls it once a block.
namespace linkshelf {

struct ByteBlock {
  std::uint64_t marks = 0, ends = 0;
  bool ascii = true;
};

// The block at `p`, of which `left` bytes are there (the bits of the bytes
// beyond stay clear).
inline ByteBlock ByteBlockAt(const char* p, std::size_t left) {
  ByteBlock b;
#if defined(__SSE2__)
  if (left >= 64) {
    const __m128i gt = _mm_set1_epi8('>'), cr = _mm_set1_epi8('\r');
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const auto shift = static_cast<unsigned>(16 * i);
      b.marks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, gt))))
                 << shift;
      b.ends |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))))
                << shift;
      any = _mm_or_si128(any, bytes);
    }
    b.ascii = _mm_movemask_epi8(any) == 0;
    return b;
  }
#endif
  const std::size_t n = left < 64 ? left : 64;
  unsigned char any = 0;
  for (std::size_t i = 0; i < n; ++i) {
    b.marks |= static_cast<std::uint64_t>(p[i] == '>') << i;
    b.ends |= static_cast<std::uint64_t>(p[i] == '\r') << i;
    any |= static_cast<unsigned char>(p[i]);
  }
  b.ascii = any < 0x80;
  return b;
}

}  // namespace linkshelf
