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

  bool contains(std::string_view key) const;
  // The value stored under key, or null when there is none. Valid until the
  // next insertion.
  const char* lookup(std::string_view key) const;
  // The same as a view, which ends where the text lookup gives ends.
  std::optional<std::string_view> lookup_view(std::string_view key) const;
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
    return {text_.data() + entry.key, entry.key_size};
  }
  const char* value_of(const Entry& entry) const { return text_.data() + entry.value; }
  const Entry* find(std::string_view key) const;
  std::size_t append(std::string_view first, std::optional<std::string_view> second);
  GHashTable* glib_table() const;

  static std::uint64_t size_bit(std::size_t size) { return std::uint64_t{1} << (size % 64); }

  std::string text_;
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
