/*
 * Keeps package file stems in append-only memory blocks and finds them by open addressing with
 * linear probing. An insertion stores the stem, appends an entry and writes a slot that refers to
 * it; a lookup starts at the same slot and probes until it meets the stem or an empty slot. Paths
 * and the GLib table are made from the entries on demand and kept. Const methods therefore write
 * to shared members, and concurrent callers need a lock of their own.
 */
#include "package_index.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  // The multiplication carries changes upwards, and the shift brings the upper half back down for
  // the next round.
  hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
  return hash ^ (hash >> 32);
}

std::uint64_t load64(const char* bytes) {
  // memcpy allows a load from any alignment. The value depends on the machine's byte order, so
  // hashes are for use within the process only.
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

std::uint64_t load32(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// The last 1 to 7 bytes of a stem as one word (loads may overlap).
std::uint64_t load_tail(const char* bytes, std::size_t size) {
  // With 5 bytes the two loads cover bytes 0 to 3 and 1 to 4, so nothing outside the stem is read.
  // Below 4 bytes, the first, middle and last byte cover the tail; for a single byte they are all
  // the same one.
  if (size >= 4) return (load32(bytes) << 32) | load32(bytes + size - 4);
  return (std::uint64_t{static_cast<unsigned char>(bytes[0])} << 16) |
         (std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << 8) |
         static_cast<unsigned char>(bytes[size - 1]);
}

// A hash of the stem's bytes, eight at a time.
std::uint32_t hash_stem(std::string_view stem) {
  // The size is part of the seed because tails can coincide: "a" and "aa" produce the same tail
  // word.
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ stem.size();
  std::size_t i = 0;
  for (; i + 8 <= stem.size(); i += 8) hash = mix(hash, load64(stem.data() + i));
  if (i < stem.size()) hash = mix(hash, load_tail(stem.data() + i, stem.size() - i));
  // A multiplication carries a byte's change only upwards: fold the high
  // bits down so that the low bits, which pick the slot, depend on every byte.
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 29;
  return static_cast<std::uint32_t>(hash);
}

}  // namespace

PackageIndex::PackageIndex() = default;
PackageIndex::~PackageIndex() = default;

const PackageIndex::Entry* PackageIndex::find(std::string_view stem) const {
  if (slots_.empty()) return nullptr;
  std::uint32_t hash = hash_stem(stem);
  std::size_t mask = slots_.size() - 1;
  // The mask works because the slot count is a power of two. The loop ends because insert keeps at
  // least half of the slots empty.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    Slot probed = slots_[slot];
    if (probed.index == 0) return nullptr;
    // Comparing the stored hashes first avoids touching the entry and its stem for most
    // mismatches.
    if (probed.hash != hash) continue;
    const Entry& entry = entries_[probed.index - 1];
    if (entry.stem_size == stem.size() && std::memcmp(entry.stem, stem.data(), stem.size()) == 0) {
      return &entry;
    }
  }
}

bool PackageIndex::contains(std::string_view stem) const { return find(stem) != nullptr; }

const char* PackageIndex::lookup(std::string_view stem) const {
  const Entry* entry = find(stem);
  return entry ? path_of(*entry) : nullptr;
}

int PackageIndex::position(std::string_view stem) const {
  const Entry* entry = find(stem);
  return entry ? entry->position : 0;
}

char* PackageIndex::allocate(std::size_t size) const {
  // The unused end of the current block is given up when a request does not fit. Earlier blocks
  // stay where they are, so pointers handed out remain valid until clear.
  if (blocks_.empty() || block_size_ - block_used_ < size) {
    block_size_ = std::max(kBlockSize, size);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size_));
    block_used_ = 0;
  }
  char* stored = blocks_.back().get() + block_used_;
  block_used_ += size;
  return stored;
}

// Directory, '/', stem, ".qx": built into the arena on the first request.
const char* PackageIndex::path_of(const Entry& entry) const {
  if (!entry.path) {
    const std::string& prefix = directories_[entry.directory];
    // The 5 extra bytes are the '/', the three of ".qx" and the terminating NUL, which the 4-byte
    // copy below includes.
    char* path = allocate(prefix.size() + entry.stem_size + 5);
    char* end = std::copy(prefix.begin(), prefix.end(), path);
    *end++ = '/';
    end = std::copy_n(entry.stem, entry.stem_size, end);
    std::memcpy(end, ".qx", 4);
    entry.path = path;
  }
  return entry.path;
}

// Needs an empty slot to exist and does not look for duplicates.
void PackageIndex::place(Slot placed) {
  std::size_t mask = slots_.size() - 1;
  std::size_t slot = placed.hash & mask;
  while (slots_[slot].index != 0) slot = (slot + 1) & mask;
  slots_[slot] = placed;
}

// Doubles the slot array (at least 16 slots) and places every entry again.
void PackageIndex::grow_slots() {
  std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
  // After the swap, place fills the new array while the loop reads the old one. The stored hashes
  // spare reading the stems again.
  old.swap(slots_);
  for (Slot slot : old) {
    if (slot.index != 0) place(slot);
  }
}

std::uint32_t PackageIndex::add_directory(std::string_view prefix) {
  directories_.emplace_back(prefix);
  return static_cast<std::uint32_t>(directories_.size() - 1);
}

void PackageIndex::insert(std::string_view stem, std::uint32_t directory, int position) {
  // The ninth entry makes 18 > 16, so 16 slots become 32.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow_slots();
  char* stored = allocate(stem.size() + 1);
  std::memcpy(stored, stem.data(), stem.size());
  stored[stem.size()] = '\0';
  entries_.push_back({stored, nullptr, static_cast<std::uint32_t>(stem.size()), directory,
                      position});
  // The size after the push is the entry's index + 1, just as a slot stores it.
  place({hash_stem(stem), static_cast<std::uint32_t>(entries_.size())});
  // A table built earlier lacks the new stem, so the next walk has to build it again.
  table_.reset();
}

void PackageIndex::clear() {
  blocks_.clear();
  // With both sizes at zero, the next request starts a new block.
  block_used_ = 0;
  block_size_ = 0;
  directories_.clear();
  entries_.clear();
  slots_.clear();
  table_.reset();
}

// The keys and values point into the arena; the table owns neither.
GHashTable* PackageIndex::glib_table() const {
  if (!table_) {
    table_ = new_borrowing_string_table();
    for (const Entry& entry : entries_) {
      insert_borrowed(table_.get(), entry.stem, path_of(entry));
    }
  }
  return table_.get();
}
