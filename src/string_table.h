// StringTable: a text -> text map whose iteration order is that of a GLib
// hash table (g_str_hash, g_str_equal) fed the same insertions in the same
// order. The tool prints that order in --print-variables. Keys and values
// are owned copies; lookups take any text and copy nothing.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "glib_table.h"

class StringTable {
 public:
  StringTable();
  ~StringTable();
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;

  bool contains(std::string_view key) const;
  // The value stored under key, or null when there is none.
  const char* lookup(std::string_view key) const;
  // Adds key -> value; an existing value of key is replaced.
  void insert(std::string_view key, std::string_view value);

  std::size_t size() const { return entries_.size(); }

  // Removes every entry; the table then iterates as a new one would.
  void clear();

  // Calls f(key, value) for every entry, in the GLib table's iteration order.
  template <typename F>
  void for_each(F&& f) const {
    for_each_string_entry(glib_table(), f);
  }

 private:
  std::pair<std::string, std::string>* find(std::string_view key);
  const std::pair<std::string, std::string>* find(std::string_view key) const;
  GHashTable* glib_table() const;

  // In insertion order; a deque, so that entries never move.
  std::deque<std::pair<std::string, std::string>> entries_;
  // Key -> entry, kept once the table outgrows a linear search.
  std::unordered_map<std::string_view, std::size_t> index_;
  // Built from entries_ when first iterated; points into entries_.
  mutable GHashTableHandle table_;
};
