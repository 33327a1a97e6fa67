// A GLib hash table of borrowed strings (g_str_hash, g_str_equal). Where the
// tool prints a table's iteration order, the order is the one such a table
// gets from the same insertions in the same order; these helpers build and
// walk it.
#pragma once

#include <glib.h>

#include <memory>

struct GHashTableDeleter {
  void operator()(GHashTable* table) const { g_hash_table_destroy(table); }
};

using GHashTableHandle = std::unique_ptr<GHashTable, GHashTableDeleter>;

// A new, empty table that owns neither its keys nor its values.
inline GHashTableHandle new_borrowing_string_table() {
  return GHashTableHandle(g_hash_table_new(g_str_hash, g_str_equal));
}

inline void insert_borrowed(GHashTable* table, const char* key, const char* value) {
  g_hash_table_insert(table, const_cast<char*>(key), const_cast<char*>(value));
}

// Calls f(key, value) for every entry, in the table's iteration order.
template <typename F>
void for_each_string_entry(GHashTable* table, F&& f) {
  GHashTableIter iter;
  gpointer key;
  gpointer value;
  g_hash_table_iter_init(&iter, table);
  while (g_hash_table_iter_next(&iter, &key, &value)) {
    f(static_cast<const char*>(key), static_cast<const char*>(value));
  }
}
