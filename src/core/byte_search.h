// Finding the first of a few given bytes in a run of text, several bytes
// at a time: sixteen with SSE2 where it is there, else eight in a word on a
// little-endian machine (where memory order is the order of a word's bytes
// from the low one up), then one at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_search_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

// The high bit of every byte of word that equals c, and perhaps of bytes
// above such a byte (a borrow), never below the first: the lowest bit set
// marks the first such byte exactly.
constexpr std::uint64_t bytes_equal(std::uint64_t word, char c) {
  std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
  return (x - kOnes) & ~x & kHighs;
}

}  // namespace byte_search_detail

// The first byte from at on that is one of Bytes, or end.
template <char... Bytes>
const char* find_byte(const char* at, const char* end) {
#if defined(__SSE2__)
  for (; end - at >= 16; at += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))), ...);
    if (int marks = _mm_movemask_epi8(hits)) {
      return at + std::countr_zero(static_cast<unsigned>(marks));
    }
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    using byte_search_detail::bytes_equal;
    for (; end - at >= 8; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, at, 8);
      if (std::uint64_t marks = (bytes_equal(word, Bytes) | ...)) {
        return at + std::countr_zero(marks) / 8;
      }
    }
  }
#endif
  while (at != end && ((*at != Bytes) && ...)) ++at;
  return at;
}
