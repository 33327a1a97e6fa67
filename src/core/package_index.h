// PackageIndex: the index of package files found in the search directories,
// stem -> path and directory position, built to hold 100,000 entries
// cheaply: an entry is its stem in an arena and a few numbers, and the path
// of a file (directory, '/', stem, ".qx") is put together only when it is
// asked for.
//
// The scan hands the index candidates: files in search order, where the
// first candidate of a stem provides it. Nothing more happens to them while
// the scan runs, not even hashing: a query of a few packages over a large
// directory looks a few stems up. Lookups walk the candidates in order,
// comparing a byte of each, made of its stem's size and last byte; a flat
// open-addressing hash, which also drops the later candidates of a stem,
// is built once the walks have cost about what hashing every candidate would
// (or an insertion has to know at once whether its stem is new). The forty
// lookups of a query over a thousand files stay walks.
//
// --list-all prints the entries in the iteration order of a GLib hash table
// (g_str_hash, g_str_equal) fed the insertions in the order they were made;
// for_each builds that table on its first call and walks it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "glib_table.h"
#include "huge_pages.h"

class PackageIndex {
 public:
  PackageIndex();
  ~PackageIndex();
  PackageIndex(const PackageIndex&) = delete;
  PackageIndex& operator=(const PackageIndex&) = delete;

  bool contains(std::string_view stem) const;
  // The path of the file that provides stem, or null when none does.
  const char* lookup(std::string_view stem) const;
  // The same, with the position of the directory that provides stem.
  const char* lookup(std::string_view stem, int& position) const;
  // The same into path, which keeps its storage, without keeping the path:
  // a load reads the file once. False (path unchanged) when none does.
  bool lookup_into(std::string_view stem, std::string& path, int& position) const;
  // The position of the directory that provides stem; 0 when none does.
  int position(std::string_view stem) const;
  // The number of stems provided.
  std::size_t size() const;

  // Registers the directory that the entries inserted next are in, given
  // as the text that comes before the '/' of their paths; returns its id.
  std::uint32_t add_directory(std::string_view prefix);

  // Records that the file stem.qx in the directory provides stem, with the
  // directory position; stem must be new.
  void insert(std::string_view stem, std::uint32_t directory, int position);

  // What add_unless_known did.
  enum class Added { known, added, refused };

  // Records stem as insert does unless it is indexed already; is_wanted()
  // is asked only about a new stem, and a stem it refuses is not recorded.
  template <typename Wanted>
  Added add_unless_known(std::string_view stem, std::uint32_t directory, int position,
                         Wanted&& is_wanted) {
    index_candidates();
    if (find_hashed(stem, hash_of(stem)) != kNotFound) return Added::known;
    if (!is_wanted()) return Added::refused;
    add_candidate(stem, directory, position);
    index_candidates();
    return Added::added;
  }

  // Records that the file stem.qx in the directory provides stem unless an
  // earlier candidate does; costs no lookup. A scan adds a candidate for
  // most entries: the common case, room in the blocks and the same run, is
  // written in place.
  void add_candidate(std::string_view stem, std::uint32_t directory, int position) {
    add_candidate_copying(stem, directory, position, [](char* to, std::string_view from) {
      std::memcpy(to, from.data(), from.size());
    });
  }

  // Bytes a stem given to add_listed_candidate may be read at, past its
  // start whatever its size.
  static constexpr std::size_t kListedBytes = 16;

  // The same for a stem of which kListedBytes from its start may be read
  // (a name in a directory listing's batch): a shorter stem is copied as
  // that many bytes, without a call.
  void add_listed_candidate(std::string_view stem, std::uint32_t directory, int position) {
    add_candidate_copying(stem, directory, position, [](char* to, std::string_view from) {
      if (from.size() < kListedBytes) {
        std::memcpy(to, from.data(), kListedBytes);
      } else {
        std::memcpy(to, from.data(), from.size());
      }
    });
  }

  // A file that an earlier candidate of its stem shadows.
  struct Shadowed {
    std::string_view stem;
    const char* path;
  };
  // Every shadowed file, in search order.
  std::vector<Shadowed> shadowed_files() const;

  // Removes every entry.
  void clear();

  // Calls f(stem, path) for every entry, in the GLib table's iteration order.
  template <typename F>
  void for_each(F&& f) const {
    for_each_string_entry(glib_table(), f);
  }

 private:
  // Sixteen bytes: a scan may record a million. The directory and position
  // of a candidate are those of its run.
  struct Entry {
    const char* stem;  // NUL-terminated, in the arena
    // The stem's size; its highest bit is set when an earlier candidate has
    // the same stem (known once the candidate is hashed).
    mutable std::uint32_t size_bits;
    mutable std::uint32_t path;  // 1 + its index in paths_ once asked for, else 0

    std::uint32_t stem_size() const { return size_bits & ~kShadowed; }
    bool shadowed() const { return size_bits & kShadowed; }
  };
  static constexpr std::uint32_t kShadowed = std::uint32_t{1} << 31;
  static_assert(sizeof(Entry) == 16);

  // Candidates that follow each other with the same directory and position:
  // a scan makes one run per directory.
  struct Run {
    std::size_t first;  // the index of its first candidate
    std::uint32_t directory;
    int position;
  };

  struct Slot {
    std::uint32_t hash;
    std::uint32_t index;  // entry index + 1; 0 is an empty slot
  };

  // Candidates in blocks of a fixed size, so that growing never copies them,
  // each with the tag of its stem: a walk looks for its stem's tag among
  // them sixteen (or eight) at a time, and compares the stems where the tags
  // match.
  static constexpr std::size_t kBlockEntries = 256;
  struct EntryBlock {
    Entry entries[kBlockEntries];
    unsigned char tags[kBlockEntries];
  };
  // The size and the last byte of the stem in one byte: stems of one size
  // mostly differ in their last bytes (a version, a number). The scan makes
  // one for every file, so it takes a shift and an exclusive or.
  static unsigned char tag_of(std::string_view stem) {
    if (stem.empty()) return 0;
    return static_cast<unsigned char>((stem.size() << 3) ^ static_cast<unsigned char>(stem.back()));
  }
  // The work of a walk, in about the units of hashing a candidate
  // (kHashWork): kTagsWork for each sixteen tags looked at, kComparedWork
  // for each stem compared.
  static constexpr std::size_t kHashWork = 64;
  static constexpr std::size_t kTagsWork = 14;
  static constexpr std::size_t kComparedWork = 32;

  static std::uint32_t hash_of(std::string_view stem);
  static bool has_stem(const Entry& entry, std::string_view stem);
  const Entry& entry(std::size_t index) const {
    return entry_blocks_[index / kBlockEntries]->entries[index % kBlockEntries];
  }
  // The run of the candidate at index.
  const Run& run_of(std::size_t index) const;
  void add_candidate_slowly(std::string_view stem, std::uint32_t directory, int position);
  // add_candidate with copy(to, stem) putting the stem's bytes at to, where
  // kListedBytes are free: the common case in place, the rest slowly.
  template <typename Copy>
  void add_candidate_copying(std::string_view stem, std::uint32_t directory, int position,
                             Copy copy) {
    if (next_entry_ == entries_end_ ||
        static_cast<std::size_t>(bytes_end_ - next_byte_) <= stem.size() + kListedBytes ||
        run_directory_ != directory || run_position_ != position) [[unlikely]] {
      add_candidate_slowly(stem, directory, position);
      return;
    }
    char* stored = next_byte_;
    next_byte_ += stem.size() + 1;
    copy(stored, stem);
    stored[stem.size()] = '\0';
    *next_entry_++ = {stored, static_cast<std::uint32_t>(stem.size()), 0};
    *next_tag_++ = tag_of(stem);
    ++candidates_;
  }
  // Where find and its helpers say that no candidate has the stem.
  static constexpr std::size_t kNotFound = ~std::size_t{0};
  // The index of the candidate that provides stem, or kNotFound.
  std::size_t find(std::string_view stem) const;
  std::size_t find_hashed(std::string_view stem, std::uint32_t hash) const;
  std::size_t find_walking(std::string_view stem) const;
  // Adds the work it does to work.
  static std::size_t find_in_block(const EntryBlock& block, std::size_t count,
                                   std::string_view stem, std::size_t& work);
  void index_candidates() const;
  const char* path_of(std::size_t index) const;
  // Where path_of puts the path together, or the path it kept.
  void write_path(std::size_t index, std::string& path) const;
  char* allocate(std::size_t size) const;
  void place(Slot slot) const;
  void resize_slots(std::size_t count) const;
  GHashTable* glib_table() const;

  // The arena: stems, and paths once built; what is stored never moves. Its
  // free bytes are those of its last block, from next_byte_ to bytes_end_.
  mutable std::vector<std::unique_ptr<char[]>> blocks_;
  mutable char* next_byte_ = nullptr;
  mutable char* bytes_end_ = nullptr;
  std::vector<std::string> directories_;
  std::vector<std::unique_ptr<EntryBlock>> entry_blocks_;
  std::vector<Run> runs_;
  // Where the common case of add_candidate writes, kept apart from the
  // vectors so that it takes a few loads: the next entry and tag of the last
  // block (no room when next_entry_ is entries_end_, which a GLib table to
  // drop also sets), and the directory and position of the last run.
  Entry* next_entry_ = nullptr;
  mutable Entry* entries_end_ = nullptr;
  unsigned char* next_tag_ = nullptr;
  std::uint32_t run_directory_ = 0;
  int run_position_ = 0;
  mutable std::vector<const char*> paths_;  // in the arena
  std::size_t candidates_ = 0;
  // The hash over the first hashed_ candidates, and how many stems it holds.
  mutable std::vector<Slot, LargeTableAllocator<Slot>> slots_;
  mutable std::size_t hashed_ = 0;
  mutable std::size_t provided_ = 0;
  // The work of the walks so far: once it has paid for the hash, the
  // candidates added later are hashed at the next lookup.
  mutable std::size_t walked_work_ = 0;
  mutable GHashTableHandle table_;
};
