// StringTable: a text -> text map kept in a GLib hash table (g_str_hash,
// g_str_equal), so that iterating it yields GLib's order for the same
// sequence of insertions. The tool prints that order in --print-variables
// and --list-all. Keys and values are owned copies.
#pragma once

#include <glib.h>

#include <string>

class StringTable {
 public:
  StringTable();
  ~StringTable();
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;

  bool contains(const std::string& key) const;
  // The value stored under key, or null when there is none.
  const char* lookup(const std::string& key) const;
  // Adds key -> value; an existing value of key is replaced.
  void insert(const std::string& key, const std::string& value);

  // Removes every entry; the table then iterates as a new one would.
  void clear();

  // Calls f(key, value) for every entry, in the hash table's iteration order.
  template <typename F>
  void for_each(F&& f) const {
    GHashTableIter iter;
    gpointer key;
    gpointer value;
    g_hash_table_iter_init(&iter, table_);
    while (g_hash_table_iter_next(&iter, &key, &value)) {
      f(static_cast<const char*>(key), static_cast<const char*>(value));
    }
  }

 private:
  GHashTable* table_;
};
