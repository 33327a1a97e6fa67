#include "package_index.h"

#include <algorithm>
#include <cstring>

#include "text_hash.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

PackageIndex::PackageIndex() = default;
PackageIndex::~PackageIndex() = default;

std::uint32_t PackageIndex::hash_of(std::string_view stem) { return hash_text(stem); }

bool PackageIndex::has_stem(const Entry& entry, std::string_view stem) {
  return entry.stem_size == stem.size() && std::memcmp(entry.stem, stem.data(), stem.size()) == 0;
}

const PackageIndex::Entry* PackageIndex::find(std::string_view stem) const {
  if (hashed_ < candidates_) {
    if (walked_lookups_ < kWalkedLookups) {
      ++walked_lookups_;
      return find_walking(stem);
    }
    index_candidates();
  }
  return find_hashed(stem, hash_of(stem));
}

const PackageIndex::Entry* PackageIndex::find_hashed(std::string_view stem,
                                                     std::uint32_t hash) const {
  if (slots_.empty()) return nullptr;
  std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    Slot probed = slots_[slot];
    if (probed.index == 0) return nullptr;
    if (probed.hash != hash) continue;
    const Entry& found = entry(probed.index - 1);
    if (has_stem(found, stem)) return &found;
  }
}

// The first candidate of stem, found by walking the candidates in order:
// most differ in length.
const PackageIndex::Entry* PackageIndex::find_walking(std::string_view stem) const {
  for (std::size_t block = 0; block * kBlockEntries < candidates_; ++block) {
    const Entry* entries = entry_blocks_[block].get();
    std::size_t count = std::min(kBlockEntries, candidates_ - block * kBlockEntries);
    for (const Entry* at = entries; at != entries + count; ++at) {
      if (at->stem_size == stem.size() && has_stem(*at, stem)) return at;
    }
  }
  return nullptr;
}

bool PackageIndex::contains(std::string_view stem) const { return find(stem) != nullptr; }

const char* PackageIndex::lookup(std::string_view stem) const {
  const Entry* entry = find(stem);
  return entry ? path_of(*entry) : nullptr;
}

const char* PackageIndex::lookup(std::string_view stem, int& position) const {
  const Entry* entry = find(stem);
  position = entry ? entry->position : 0;
  return entry ? path_of(*entry) : nullptr;
}

bool PackageIndex::lookup_into(std::string_view stem, std::string& path, int& position) const {
  const Entry* entry = find(stem);
  if (!entry) return false;
  position = entry->position;
  write_path(*entry, path);
  return true;
}

int PackageIndex::position(std::string_view stem) const {
  const Entry* entry = find(stem);
  return entry ? entry->position : 0;
}

std::size_t PackageIndex::size() const {
  index_candidates();
  return provided_;
}

char* PackageIndex::allocate(std::size_t size) const {
  if (block_size_ - block_used_ < size) [[unlikely]] {
    block_size_ = std::max(kBlockSize, size);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
    block_used_ = 0;
  }
  char* stored = blocks_.back().get() + block_used_;
  block_used_ += size;
  return stored;
}

void PackageIndex::write_path(const Entry& entry, std::string& path) const {
  if (entry.path) {
    path.assign(paths_[entry.path - 1]);
    return;
  }
  const std::string& prefix = directories_[entry.directory_id()];
  path.reserve(prefix.size() + entry.stem_size + 4);
  path.assign(prefix);
  path += '/';
  path.append(entry.stem, entry.stem_size);
  path += ".qx";
}

// Directory, '/', stem, ".qx": built into the arena on the first request.
const char* PackageIndex::path_of(const Entry& entry) const {
  if (!entry.path) {
    const std::string& prefix = directories_[entry.directory_id()];
    char* path = allocate(prefix.size() + entry.stem_size + 5);
    char* end = std::copy(prefix.begin(), prefix.end(), path);
    *end++ = '/';
    end = std::copy_n(entry.stem, entry.stem_size, end);
    std::memcpy(end, ".qx", 4);
    paths_.push_back(path);
    entry.path = static_cast<std::uint32_t>(paths_.size());
  }
  return paths_[entry.path - 1];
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
  std::size_t wanted = slots_.empty() ? 16 : slots_.size();
  while (wanted < 2 * (provided_ + candidates_ - hashed_)) wanted *= 2;
  if (wanted != slots_.size()) resize_slots(wanted);
  std::size_t mask = slots_.size() - 1;
  for (; hashed_ < candidates_; ++hashed_) {
    const Entry& candidate = entry(hashed_);
    std::string_view stem(candidate.stem, candidate.stem_size);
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
    candidate.directory = candidate.directory_id() | (shadowed ? kShadowed : 0);
    if (shadowed) continue;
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

void PackageIndex::add_candidate(std::string_view stem, std::uint32_t directory, int position) {
  char* stored = allocate(stem.size() + 1);
  std::memcpy(stored, stem.data(), stem.size());
  stored[stem.size()] = '\0';
  std::size_t at = candidates_ % kBlockEntries;
  if (at == 0) entry_blocks_.push_back(std::make_unique_for_overwrite<Entry[]>(kBlockEntries));
  entry_blocks_.back()[at] = {stored, static_cast<std::uint32_t>(stem.size()), position, directory,
                              0};
  ++candidates_;
  if (table_) table_.reset();
}

std::vector<PackageIndex::Shadowed> PackageIndex::shadowed_files() const {
  index_candidates();
  std::vector<Shadowed> files;
  for (std::size_t i = 0; i < candidates_; ++i) {
    const Entry& candidate = entry(i);
    if (!candidate.shadowed()) continue;
    files.push_back({{candidate.stem, candidate.stem_size}, path_of(candidate)});
  }
  return files;
}

void PackageIndex::clear() {
  blocks_.clear();
  block_used_ = 0;
  block_size_ = 0;
  directories_.clear();
  entry_blocks_.clear();
  paths_.clear();
  candidates_ = 0;
  slots_.clear();
  hashed_ = 0;
  provided_ = 0;
  walked_lookups_ = 0;
  table_.reset();
}

// The keys and values point into the arena; the table owns neither.
GHashTable* PackageIndex::glib_table() const {
  if (!table_) {
    index_candidates();
    table_ = new_borrowing_string_table();
    for (std::size_t i = 0; i < candidates_; ++i) {
      if (!entry(i).shadowed()) insert_borrowed(table_.get(), entry(i).stem, path_of(entry(i)));
    }
  }
  return table_.get();
}
