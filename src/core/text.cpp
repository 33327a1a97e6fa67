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
const char* Text::store(std::string_view text) {
  if (text.empty()) return empty_chars();
  if (text.size() > UINT32_MAX) throw std::bad_alloc();
  std::uint32_t size = static_cast<std::uint32_t>(text.size());
  char* stored = static_cast<char*>(run_arena().allocate(sizeof size + text.size() + 1, 1));
  std::memcpy(stored, &size, sizeof size);
  std::memcpy(stored + sizeof size, text.data(), text.size());
  stored[sizeof size + text.size()] = '\0';
  return stored + sizeof size;
}
