#include "text.h"

#include <new>

#include "arena.h"

namespace {

// The empty text's length and NUL, outside any arena.
struct EmptyText {
  std::uint32_t size = 0;
  char nul = '\0';
};

constexpr EmptyText empty_text;

}  // namespace

const char* Text::empty_chars() { return &empty_text.nul; }

// The length and the bytes are laid out unaligned, one after the other.
char* Text::allocate(std::size_t size) {
  if (size > UINT32_MAX) throw std::bad_alloc();
  std::uint32_t stored_size = static_cast<std::uint32_t>(size);
  char* stored = static_cast<char*>(run_arena().allocate(sizeof stored_size + size + 1, 1));
  std::memcpy(stored, &stored_size, sizeof stored_size);
  stored[sizeof stored_size + size] = '\0';
  return stored + sizeof stored_size;
}

const char* Text::store(std::string_view text) {
  if (text.empty()) return empty_chars();
  char* stored = allocate(text.size());
  std::memcpy(stored, text.data(), text.size());
  return stored;
}
