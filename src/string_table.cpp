#include "string_table.h"

StringTable::StringTable()
    : table_(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {}

StringTable::~StringTable() { g_hash_table_destroy(table_); }

bool StringTable::contains(const std::string& key) const {
  return g_hash_table_contains(table_, key.c_str());
}

const char* StringTable::lookup(const std::string& key) const {
  return static_cast<const char*>(g_hash_table_lookup(table_, key.c_str()));
}

void StringTable::clear() {
  g_hash_table_destroy(table_);
  table_ = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
}

void StringTable::insert(const std::string& key, const std::string& value) {
  g_hash_table_insert(table_, g_strdup(key.c_str()), g_strdup(value.c_str()));
}
