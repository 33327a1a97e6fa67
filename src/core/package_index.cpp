#include "package_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text_hash.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

PackageIndex::PackageIndex() = default;
PackageIndex::~PackageIndex() = default;

std::uint32_t PackageIndex::hash_of(std::string_view stem) { return hash_text(stem); }

bool PackageIndex::has_stem(const Entry& entry, std::string_view stem) {
  return same_text({entry.stem, entry.stem_size()}, stem);
}

// The last run that starts at or before index.
const PackageIndex::Run& PackageIndex::run_of(std::size_t index) const {
  auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                [](std::size_t at, const Run& run) { return at < run.first; });
  return *std::prev(after);
}

std::size_t PackageIndex::find(std::string_view stem) const {
  if (hashed_ < candidates_) {
    if (walked_work_ < kHashWork * candidates_) return find_walking(stem);
    index_candidates();
  }
  return find_hashed(stem, hash_of(stem));
}

std::size_t PackageIndex::find_hashed(std::string_view stem, std::uint32_t hash) const {
  if (slots_.empty()) return kNotFound;
  std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    Slot probed = slots_[slot];
    if (probed.index == 0) return kNotFound;
    if (probed.hash != hash) continue;
    if (has_stem(entry(probed.index - 1), stem)) return probed.index - 1;
  }
}

#if !defined(__SSE2__)
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// A bit at the top of each byte of word that equals byte, and maybe of some
// bytes above one that does; little-endian, so the lowest bit is the first.
std::uint64_t bytes_equal_to(std::uint64_t word, unsigned char byte) {
  std::uint64_t differences = word ^ (kOnes * byte);
  return (differences - kOnes) & ~differences & (kOnes << 7);
}

}  // namespace
#endif

// The index of the first of the count candidates of block that has stem,
// or kNotFound: the tags are compared sixteen at a time (eight without
// SSE2), and the stem only where they match. The tags past count are zeros,
// and passed over.
std::size_t PackageIndex::find_in_block(const EntryBlock& block, std::size_t count,
                                        std::string_view stem, std::size_t& work) {
  unsigned char tag = tag_of(stem);
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(tag));
  for (std::size_t base = 0; base < count; base += 16) {
    work += kTagsWork;
    __m128i tags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.tags + base));
    auto matches = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(tags, wanted)));
    for (; matches; matches &= matches - 1) {
      std::size_t at = base + static_cast<std::size_t>(std::countr_zero(matches));
      if (at >= count) return kNotFound;
      work += kComparedWork;
      if (has_stem(block.entries[at], stem)) return at;
    }
  }
  return kNotFound;
#else
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t base = 0; base < count; base += 8) {
      work += kTagsWork / 2;
      std::uint64_t word;
      std::memcpy(&word, block.tags + base, sizeof word);
      for (std::uint64_t matches = bytes_equal_to(word, tag); matches; matches &= matches - 1) {
        std::size_t at = base + static_cast<std::size_t>(std::countr_zero(matches)) / 8;
        if (at >= count) return kNotFound;
        work += kComparedWork;
        if (has_stem(block.entries[at], stem)) return at;
      }
    }
    return kNotFound;
  }
  for (std::size_t at = 0; at < count; ++at) {
    if (block.tags[at] != tag) continue;
    work += kComparedWork;
    if (has_stem(block.entries[at], stem)) return at;
  }
  work += count / 4;
  return kNotFound;
#endif
}

// The first candidate of stem, found by walking the candidates in order:
// most differ in their tags (and a shadowed one is never the first).
std::size_t PackageIndex::find_walking(std::string_view stem) const {
  for (std::size_t block = 0; block * kBlockEntries < candidates_; ++block) {
    std::size_t count = std::min(kBlockEntries, candidates_ - block * kBlockEntries);
    std::size_t at = find_in_block(*entry_blocks_[block], count, stem, walked_work_);
    if (at != kNotFound) return block * kBlockEntries + at;
  }
  return kNotFound;
}

bool PackageIndex::contains(std::string_view stem) const { return find(stem) != kNotFound; }

const char* PackageIndex::lookup(std::string_view stem) const {
  std::size_t found = find(stem);
  return found != kNotFound ? path_of(found) : nullptr;
}

const char* PackageIndex::lookup(std::string_view stem, int& position) const {
  std::size_t found = find(stem);
  if (found == kNotFound) {
    position = 0;
    return nullptr;
  }
  position = run_of(found).position;
  return path_of(found);
}

bool PackageIndex::lookup_into(std::string_view stem, std::string& path, int& position) const {
  std::size_t found = find(stem);
  if (found == kNotFound) return false;
  position = run_of(found).position;
  write_path(found, path);
  return true;
}

int PackageIndex::position(std::string_view stem) const {
  std::size_t found = find(stem);
  return found != kNotFound ? run_of(found).position : 0;
}

std::size_t PackageIndex::size() const {
  index_candidates();
  return provided_;
}

char* PackageIndex::allocate(std::size_t size) const {
  if (static_cast<std::size_t>(bytes_end_ - next_byte_) < size) [[unlikely]] {
    std::size_t block_size = std::max(kBlockSize, size);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size));
    next_byte_ = blocks_.back().get();
    bytes_end_ = next_byte_ + block_size;
  }
  char* stored = next_byte_;
  next_byte_ += size;
  return stored;
}

void PackageIndex::write_path(std::size_t index, std::string& path) const {
  const Entry& written = entry(index);
  if (written.path) {
    path.assign(paths_[written.path - 1]);
    return;
  }
  const std::string& prefix = directories_[run_of(index).directory];
  path.reserve(prefix.size() + written.stem_size() + 4);
  path.assign(prefix);
  path += '/';
  path.append(written.stem, written.stem_size());
  path += ".qx";
}

// Directory, '/', stem, ".qx": built into the arena on the first request.
const char* PackageIndex::path_of(std::size_t index) const {
  const Entry& built = entry(index);
  if (!built.path) {
    const std::string& prefix = directories_[run_of(index).directory];
    char* path = allocate(prefix.size() + built.stem_size() + 5);
    char* end = std::copy(prefix.begin(), prefix.end(), path);
    *end++ = '/';
    end = std::copy_n(built.stem, built.stem_size(), end);
    std::memcpy(end, ".qx", 4);
    paths_.push_back(path);
    built.path = static_cast<std::uint32_t>(paths_.size());
  }
  return paths_[built.path - 1];
}

void PackageIndex::place(Slot placed) const {
  std::size_t mask = slots_.size() - 1;
  std::size_t slot = placed.hash & mask;
  while (slots_[slot].index != 0) slot = (slot + 1) & mask;
  slots_[slot] = placed;
}

// A slot array of count slots (a power of two) holding what the old one held.
void PackageIndex::resize_slots(std::size_t count) const {
  std::vector<Slot, LargeTableAllocator<Slot>> old(count);
  old.swap(slots_);
  for (Slot slot : old) {
    if (slot.index != 0) place(slot);
  }
}

// Hashes the candidates not hashed yet, in order: a stem already provided
// shadows the candidate.
void PackageIndex::index_candidates() const {
  if (hashed_ == candidates_) return;
  // At most two thirds of the slots filled: probes stay short, and the
  // slots of a thousand files fit in four pages, not eight.
  std::size_t wanted = slots_.empty() ? 16 : slots_.size();
  while (2 * wanted < 3 * (provided_ + candidates_ - hashed_)) wanted *= 2;
  if (wanted != slots_.size()) resize_slots(wanted);
  std::size_t mask = slots_.size() - 1;
  for (; hashed_ < candidates_; ++hashed_) {
    const Entry& candidate = entry(hashed_);
    std::string_view stem(candidate.stem, candidate.stem_size());
    std::uint32_t hash = hash_of(stem);
    // Probe for the stem; it goes into the first empty slot unless found.
    std::size_t slot = hash & mask;
    bool shadowed = false;
    for (; slots_[slot].index != 0; slot = (slot + 1) & mask) {
      if (slots_[slot].hash != hash) continue;
      if (has_stem(entry(slots_[slot].index - 1), stem)) {
        shadowed = true;
        break;
      }
    }
    if (shadowed) {
      candidate.size_bits |= kShadowed;
      continue;
    }
    slots_[slot] = {hash, static_cast<std::uint32_t>(hashed_ + 1)};
    ++provided_;
  }
}

std::uint32_t PackageIndex::add_directory(std::string_view prefix) {
  directories_.emplace_back(prefix);
  return static_cast<std::uint32_t>(directories_.size() - 1);
}

void PackageIndex::insert(std::string_view stem, std::uint32_t directory, int position) {
  add_candidate(stem, directory, position);
  index_candidates();
}

// Whatever the common case of add_candidate does not cover: a new run, a
// new block of either kind, a GLib table to drop.
void PackageIndex::add_candidate_slowly(std::string_view stem, std::uint32_t directory,
                                        int position) {
  if (runs_.empty() || runs_.back().directory != directory || runs_.back().position != position) {
    runs_.push_back({candidates_, directory, position});
  }
  run_directory_ = directory;
  run_position_ = position;
  char* stored = allocate(stem.size() + 1);
  std::memcpy(stored, stem.data(), stem.size());
  stored[stem.size()] = '\0';
  std::size_t at = candidates_ % kBlockEntries;
  if (at == 0) {
    entry_blocks_.push_back(std::make_unique_for_overwrite<EntryBlock>());
    // The tags past the last candidate are read (and passed over) too.
    std::memset(entry_blocks_.back()->tags, 0, kBlockEntries);
  }
  EntryBlock& block = *entry_blocks_.back();
  block.entries[at] = {stored, static_cast<std::uint32_t>(stem.size()), 0};
  block.tags[at] = tag_of(stem);
  ++candidates_;
  table_.reset();
  next_entry_ = block.entries + at + 1;
  entries_end_ = block.entries + kBlockEntries;
  next_tag_ = block.tags + at + 1;
}

std::vector<PackageIndex::Shadowed> PackageIndex::shadowed_files() const {
  index_candidates();
  std::vector<Shadowed> files;
  for (std::size_t i = 0; i < candidates_; ++i) {
    const Entry& candidate = entry(i);
    if (!candidate.shadowed()) continue;
    files.push_back({{candidate.stem, candidate.stem_size()}, path_of(i)});
  }
  return files;
}

void PackageIndex::clear() {
  blocks_.clear();
  next_byte_ = bytes_end_ = nullptr;
  next_entry_ = entries_end_ = nullptr;
  next_tag_ = nullptr;
  run_directory_ = 0;
  run_position_ = 0;
  directories_.clear();
  entry_blocks_.clear();
  runs_.clear();
  paths_.clear();
  candidates_ = 0;
  slots_.clear();
  hashed_ = 0;
  provided_ = 0;
  walked_work_ = 0;
  table_.reset();
}

// The keys and values point into the arena; the table owns neither.
GHashTable* PackageIndex::glib_table() const {
  if (!table_) {
    index_candidates();
    table_ = new_borrowing_string_table();
    for (std::size_t i = 0; i < candidates_; ++i) {
      if (!entry(i).shadowed()) insert_borrowed(table_.get(), entry(i).stem, path_of(i));
    }
    // The next candidate takes the slow way, which drops the table.
    entries_end_ = next_entry_;
  }
  return table_.get();
}
