// PackageIndex: the index of package files found in the search directories,
// stem -> path and directory position, built to hold 100,000 entries
// cheaply: an entry is its stem in an arena and a few numbers, lookups go
// through a flat open-addressing hash, and the path of a file (directory,
// '/', stem, ".qx") is put together only when it is asked for.
//
// --list-all prints the entries in the iteration order of a GLib hash table
// (g_str_hash, g_str_equal) fed the insertions in the order they were made;
// for_each builds that table on its first call and walks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "glib_table.h"

class PackageIndex {
 public:
  PackageIndex();
  ~PackageIndex();
  PackageIndex(const PackageIndex&) = delete;
  PackageIndex& operator=(const PackageIndex&) = delete;

  bool contains(std::string_view stem) const;
  // The path of the file that provides stem, or null when none does.
  const char* lookup(std::string_view stem) const;
  // The position of the directory that provides stem; 0 when none does.
  int position(std::string_view stem) const;
  std::size_t size() const { return entries_.size(); }

  // Registers the directory that the entries inserted next are in, given
  // as the text that comes before the '/' of their paths; returns its id.
  std::uint32_t add_directory(std::string_view prefix);

  // Records that the file stem.qx in the directory provides stem, with the
  // directory position; stem must be new.
  void insert(std::string_view stem, std::uint32_t directory, int position);

  // Removes every entry.
  void clear();

  // Calls f(stem, path) for every entry, in the GLib table's iteration order.
  template <typename F>
  void for_each(F&& f) const {
    for_each_string_entry(glib_table(), f);
  }

 private:
  struct Entry {
    const char* stem;  // NUL-terminated, in the arena
    mutable const char* path;  // in the arena once asked for, else null
    std::uint32_t stem_size;
    std::uint32_t directory;
    int position;
  };

  struct Slot {
    std::uint32_t hash;
    std::uint32_t index;  // entry index + 1; 0 is an empty slot
  };

  const Entry* find(std::string_view stem) const;
  const char* path_of(const Entry& entry) const;
  char* allocate(std::size_t size) const;
  void place(Slot slot);
  void grow_slots();
  GHashTable* glib_table() const;

  // The arena: stems, and paths once built; what is stored never moves.
  mutable std::vector<std::unique_ptr<char[]>> blocks_;
  mutable std::size_t block_used_ = 0;
  mutable std::size_t block_size_ = 0;
  std::vector<std::string> directories_;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
  mutable GHashTableHandle table_;
};
