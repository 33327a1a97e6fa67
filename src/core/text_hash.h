// A fast hash of a text for the tool's own open-addressing tables: eight
// bytes at a time (the last eight of a text longer than eight may overlap
// the word before them), then mixed so that the low bits, which pick a slot,
// depend on every byte. And the equality of two texts that their probes
// (and every comparison of a Text) use: names and versions are short, and a
// text of up to sixteen bytes is compared in two loads from each, not a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace text_hash_detail {

inline std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
  return hash ^ (hash >> 32);
}

inline std::uint64_t load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

inline std::uint64_t load32(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// The last 1 to 7 bytes of a text as one word (loads may overlap).
inline std::uint64_t load_tail(const char* bytes, std::size_t size) {
  if (size >= 4) return (load32(bytes) << 32) | load32(bytes + size - 4);
  return (std::uint64_t{static_cast<unsigned char>(bytes[0])} << 16) |
         (std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << 8) |
         static_cast<unsigned char>(bytes[size - 1]);
}

}  // namespace text_hash_detail

inline std::uint32_t hash_text(std::string_view text) {
  using namespace text_hash_detail;
  const char* bytes = text.data();
  std::size_t size = text.size();
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ size;
  // Most texts hashed are names of up to sixteen bytes: their words (which
  // may overlap) without a loop.
  if (size > 16) {
    std::size_t i = 0;
    for (; i + 8 < size; i += 8) hash = mix(hash, load64(bytes + i));
    hash = mix(hash, load64(bytes + size - 8));
  } else if (size > 8) {
    hash = mix(mix(hash, load64(bytes)), load64(bytes + size - 8));
  } else if (size == 8) {
    hash = mix(hash, load64(bytes));
  } else if (size > 0) {
    hash = mix(hash, load_tail(bytes, size));
  }
  // A multiplication carries a byte's change only upwards: fold the high
  // bits down.
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 29;
  return static_cast<std::uint32_t>(hash);
}

// Whether a and b hold the same bytes.
inline bool same_text(std::string_view a, std::string_view b) {
  using namespace text_hash_detail;
  std::size_t size = a.size();
  if (size != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (size >= 8) {
    if (size > 16) return std::memcmp(x, y, size) == 0;
    return load64(x) == load64(y) && load64(x + size - 8) == load64(y + size - 8);
  }
  if (size >= 4) return load32(x) == load32(y) && load32(x + size - 4) == load32(y + size - 4);
  for (std::size_t i = 0; i < size; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}
