// Text: an immutable text that lives as long as the run, the way a loaded
// package's key, fields, requirement names and flags do. It is one pointer:
// the bytes sit in the run's arena (arena.h) behind their length (four
// bytes) and before a NUL, so that c_str() and size() cost nothing and a
// record that holds many texts stays small. Making a Text copies the bytes
// into the arena; copying a Text copies the pointer. A Text may hold NUL
// bytes; c_str() then ends at the first.
//
// OptionalText is a Text or none, for the fields a package file may leave
// out; it has the same size.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text_hash.h"

class Text {
 public:
  // The empty text.
  Text() : chars_(empty_chars()) {}
  // A copy of text in the run's arena.
  Text(std::string_view text) : chars_(store(text)) {}
  Text(const std::string& text) : Text(std::string_view(text)) {}
  Text(const char* text) : Text(std::string_view(text)) {}

  // A text of size bytes that fill(char* bytes) writes in place.
  template <typename Fill>
  static Text written(std::size_t size, Fill&& fill) {
    Text text(None{});
    char* bytes = allocate(size);
    fill(bytes);
    text.chars_ = bytes;
    return text;
  }

  const char* c_str() const { return chars_; }
  const char* data() const { return chars_; }
  std::size_t size() const {
    std::uint32_t size;
    std::memcpy(&size, chars_ - sizeof size, sizeof size);
    return size;
  }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return {chars_, size()}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

  char operator[](std::size_t i) const { return chars_[i]; }
  bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
  std::size_t find(std::string_view text, std::size_t from = 0) const {
    return view().find(text, from);
  }
  std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }

  friend bool operator==(const Text& a, std::string_view b) { return same_text(a.view(), b); }
  // Two texts, without the reversed form of the comparison above (which
  // clang finds as good); a template, so that nothing converts to it.
  template <typename Other>
    requires std::same_as<Other, Text>
  friend bool operator==(const Text& a, const Other& b) {
    return same_text(a.view(), b.view());
  }
  friend auto operator<=>(const Text& a, std::string_view b) { return a.view() <=> b; }

 private:
  friend class OptionalText;
  struct None {};
  explicit Text(None) : chars_(nullptr) {}

  // Where the bytes of text start in the arena, behind their length.
  static const char* store(std::string_view text);
  // Room for size bytes in the arena behind their length and before a NUL.
  static char* allocate(std::size_t size);
  static const char* empty_chars();

  const char* chars_;
};

// Texts joined to strings, for messages.
inline std::string operator+(std::string text, const Text& tail) {
  text.append(tail.view());
  return text;
}
inline std::string operator+(const Text& text, std::string_view tail) {
  std::string joined(text.view());
  joined.append(tail);
  return joined;
}

class OptionalText {
 public:
  OptionalText() : text_(Text::None{}) {}
  OptionalText(const Text& text) : text_(text) {}
  OptionalText(std::string_view text) : text_(text) {}
  OptionalText(const std::string& text) : text_(text) {}
  OptionalText(const char* text) : text_(text) {}

  explicit operator bool() const { return text_.chars_ != nullptr; }
  bool has_value() const { return text_.chars_ != nullptr; }
  const Text& operator*() const { return text_; }
  const Text* operator->() const { return &text_; }
  void reset() { text_ = Text(Text::None{}); }

  // The text, or null when there is none.
  const char* c_str_or_null() const { return text_.chars_; }
  std::string value_or(std::string_view absent) const {
    return std::string(*this ? text_.view() : absent);
  }

  // Equal to a text when present with it.
  friend bool operator==(const OptionalText& a, std::string_view b) { return a && *a == b; }

 private:
  Text text_;
};
