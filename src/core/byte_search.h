// Finding the first of a few given bytes in a run of text, several bytes
// at a time: sixteen with SSE2 where it is there (a run's last bytes in the
// sixteen that end it), else eight in a word on a little-endian machine
// (where memory order is the order of a word's bytes from the low one up),
// then one at a time. And the end of a run of the
// bytes of a keyword or variable name, sixteen at a time with SSE2; and,
// with SSE2, which bytes of a block lie in a range.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "ascii.h"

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

#if defined(__SSE2__)
// The marks (0xFF) of the bytes of block from low to high, as unsigned
// values: the byte less low wraps below zero to a large value.
template <char low, char high>
inline __m128i bytes_in_range(__m128i block) {
  static_assert(static_cast<unsigned char>(low) <= static_cast<unsigned char>(high));
  __m128i offset = _mm_sub_epi8(block, _mm_set1_epi8(low));
  __m128i width = _mm_set1_epi8(static_cast<char>(high - low));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, width), offset);
}

// The first byte of a run of sixteen bytes or more whose bit marks_at gives
// (marks_at(block): a bit per byte of the sixteen from block on), or end.
// The run's last bytes are looked at in the sixteen that end it.
template <typename MarksAt>
inline const char* first_marked(const char* at, const char* end, MarksAt marks_at) {
  for (; end - at >= 16; at += 16) {
    if (unsigned marks = marks_at(at)) return at + std::countr_zero(marks);
  }
  // Of the last sixteen bytes, those before at are seen.
  unsigned marks = marks_at(end - 16) >> (16 - (end - at));
  return marks ? at + std::countr_zero(marks) : end;
}
#endif

// The first byte from at on that is one of Bytes, or end.
template <char... Bytes>
const char* find_byte(const char* at, const char* end) {
#if defined(__SSE2__)
  // A bit per byte of the sixteen from block on that is one of Bytes.
  auto marks_at = [](const char* block) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Bytes)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  };
  if (end - at >= 16) return first_marked(at, end, marks_at);
  while (at != end && ((*at != Bytes) && ...)) ++at;
  return at;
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
  while (at != end && ((*at != Bytes) && ...)) ++at;
  return at;
#endif
}

// Whether c is a byte of a keyword or a variable name: an ASCII letter or
// digit, '_' or '.'.
constexpr bool is_name_byte(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.'; }

// The first byte from at on that is not a name byte, or end.
inline const char* skip_name_bytes(const char* at, const char* end) {
#if defined(__SSE2__)
  // A bit per byte of the sixteen from block on that is not a name byte.
  auto others_at = [](const char* block) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    // Bytes from 0x80 up are negative and in no range below. A letter of
    // either case, with the 0x20 bit set, is one of 'a' to 'z'.
    __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                   _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                  _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
    __m128i other = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')),
                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
    unsigned names = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
    return ~names & 0xFFFF;
  };
  if (end - at >= 16) return first_marked(at, end, others_at);
#endif
  while (at != end && is_name_byte(*at)) ++at;
  return at;
}
