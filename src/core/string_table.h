// StringTable: a text -> text map whose iteration order is that of a GLib
// hash table (g_str_hash, g_str_equal) fed the same insertions in the same
// order. The tool prints that order in --print-variables. Keys and values
// are owned copies, kept together in one buffer; lookups take any text and
// copy nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "glib_table.h"
#include "key_table.h"

class StringTable {
 public:
  StringTable();
  ~StringTable();
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;

  // The lookups of a key of a length no key held has end here, without a
  // call: most lookups of a key the table does not hold.
  bool contains(std::string_view key) const { return holds_size(key.size()) && find(key); }
  // The value stored under key, or null when there is none. Valid until the
  // next insertion.
  const char* lookup(std::string_view key) const;
  // The same as a view, which ends where the text lookup gives ends.
  std::optional<std::string_view> lookup_view(std::string_view key) const {
    if (!holds_size(key.size())) return std::nullopt;
    return lookup_held_size(key);
  }
  // Adds key -> value; an existing value of key is replaced.
  void insert(std::string_view key, std::string_view value);
  // Adds key -> value for a key the table does not hold.
  void insert_new(std::string_view key, std::string_view value);

  std::size_t size() const { return entries_.size(); }

  // Removes every entry; the table then iterates as a new one would.
  void clear();

  // Calls f(key, value) for every entry, in the GLib table's iteration order.
  template <typename F>
  void for_each(F&& f) const {
    for_each_string_entry(glib_table(), f);
  }

  // Calls f(key, value) for every entry, as views, in the order in which the
  // keys were first inserted.
  template <typename F>
  void for_each_in_order(F&& f) const {
    for (const Entry& entry : entries_) {
      f(key_of(entry), std::string_view(value_of(entry), entry.value_size));
    }
  }

 private:
  // Where an entry's key and value stand in text_, each followed by a NUL.
  struct Entry {
    std::size_t key;
    std::size_t key_size;
    std::size_t value;
    std::size_t value_size;  // up to the value's first NUL
  };

  std::string_view key_of(const Entry& entry) const {
    return {text_.get() + entry.key, entry.key_size};
  }
  const char* value_of(const Entry& entry) const { return text_.get() + entry.value; }
  bool holds_size(std::size_t size) const { return key_sizes_ & size_bit(size); }
  const Entry* find(std::string_view key) const;
  std::optional<std::string_view> lookup_held_size(std::string_view key) const;
  // Room for size more bytes in text_.
  void reserve_text(std::size_t size);
  // Copies text and a NUL to the end of text_, which has room for them;
  // returns the size of text up to its first NUL.
  std::size_t append_text(std::string_view text);
  GHashTable* glib_table() const;

  static std::uint64_t size_bit(std::size_t size) { return std::uint64_t{1} << (size % 64); }

  // The keys and values, each followed by a NUL. The bytes are written once
  // (no zero-filling ahead of them), and clear keeps the storage for the
  // next file's variables.
  std::unique_ptr<char[]> text_;
  std::size_t text_size_ = 0;
  std::size_t text_capacity_ = 0;
  std::vector<Entry> entries_;  // in insertion order
  // A bit per length of the keys held (modulo 64): most lookups of a key the
  // table does not hold end here.
  std::uint64_t key_sizes_ = 0;
  // Key -> entry, kept once the table outgrows a linear search; its keys
  // point into text_ as it was when the index was last brought up to date.
  mutable KeyTable<std::size_t> index_;
  mutable const char* indexed_text_ = nullptr;
  // Built from entries_ when first iterated; points into text_.
  mutable GHashTableHandle table_;
};
