/*
 * Appends keys and values to one growing buffer and records each pair as offsets, which stay right
 * when the buffer moves. Two structures are derived from the entries on demand: a key index for
 * larger tables, brought up to date by find, and a GLib table for iteration, built by glib_table.
 * Both point into the buffer, so insertions drop the GLib table and find rebuilds the index after
 * a move.
 */
#include "string_table.h"

#include <algorithm>
#include <cstring>

#include "text_hash.h"

namespace {

// Up to this many entries a linear search beats hashing the key.
constexpr std::size_t kLinearSearchSize = 8;

// Room for the variables of a small package file at the first insertion.
constexpr std::size_t kFirstTextCapacity = 120;
constexpr std::size_t kFirstEntryCapacity = 4;

using text_hash_detail::load32;
using text_hash_detail::load64;

void store64(char* to, std::uint64_t word) { std::memcpy(to, &word, 8); }
void store32(char* to, std::uint64_t word) {
  auto half = static_cast<std::uint32_t>(word);
  std::memcpy(to, &half, 4);
}

// Whether word has a zero byte.
bool has_zero_byte(std::uint64_t word) {
  // A zero byte borrows and gets its top bit set, while ~word rejects bytes whose top bit was
  // already set: 0x00 gives 0x80, but 0x80 gives 0.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  return ((word - kOnes) & ~word & (kOnes << 7)) != 0;
}

}  // namespace

StringTable::StringTable() = default;
StringTable::~StringTable() = default;

const StringTable::Entry* StringTable::find(std::string_view key) const {
  if (!holds_size(key.size())) return nullptr;
  if (entries_.size() <= kLinearSearchSize) {
    for (const Entry& entry : entries_) {
      if (same_text(key_of(entry), key)) return &entry;
    }
    return nullptr;
  }
  // Entries are only ever appended; a moved buffer means new keys for all.
  if (indexed_text_ != text_.get()) {
    index_.clear();
    indexed_text_ = text_.get();
  }
  // Keys are distinct, so the index size tells how many entries it covers: with 10 indexed out of
  // 12, only entries 10 and 11 are added.
  for (std::size_t i = index_.size(); i < entries_.size(); ++i)
    index_.insert(key_of(entries_[i]), i);
  const std::size_t* found = index_.find(key);
  return found ? &entries_[*found] : nullptr;
}

const char* StringTable::lookup(std::string_view key) const {
  const Entry* entry = find(key);
  return entry ? value_of(*entry) : nullptr;
}

std::optional<std::string_view> StringTable::lookup_held_size(std::string_view key) const {
  const Entry* entry = find(key);
  if (!entry) return std::nullopt;
  return std::string_view(value_of(*entry), entry->value_size);
}

void StringTable::reserve_text(std::size_t size) {
  if (text_capacity_ - text_size_ >= size) return;
  // Doubling keeps repeated appends cheap: with 110 of 120 bytes used and 20 more needed, the new
  // capacity is 240.
  std::size_t capacity = std::max({kFirstTextCapacity, 2 * text_capacity_, text_size_ + size});
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (text_size_ > 0) std::memcpy(grown.get(), text_.get(), text_size_);
  text_ = std::move(grown);
  text_capacity_ = capacity;
}

std::size_t StringTable::append_text(std::string_view text) {
  char* out = text_.get() + text_size_;
  const char* from = text.data();
  std::size_t size = text.size();
  text_size_ += size + 1;
  out[size] = '\0';
  // Two fixed-size copies that may overlap cover every length in the range: for 11 bytes they
  // write bytes 0 to 7 and 3 to 10.
  if (size >= 8 && size <= 16) {
    std::uint64_t head = load64(from), tail = load64(from + size - 8);
    store64(out, head);
    store64(out + size - 8, tail);
    if (!has_zero_byte(head) && !has_zero_byte(tail)) return size;
  } else if (size >= 4 && size < 8) {
    std::uint64_t head = load32(from), tail = load32(from + size - 4);
    store32(out, head);
    store32(out + size - 4, tail);
    // The upper half is filled with ones so that its unused bytes do not count as zeros.
    if (!has_zero_byte(head | ~std::uint64_t{0xffffffff}) &&
        !has_zero_byte(tail | ~std::uint64_t{0xffffffff}))
      return size;
  } else if (size > 0) {
    std::memcpy(out, from, size);
  }
  return std::min(size, text.find('\0'));
}

void StringTable::insert(std::string_view key, std::string_view value) {
  table_.reset();
  if (const Entry* found = find(key)) {
    Entry& entry = entries_[found - entries_.data()];
    reserve_text(value.size() + 1);
    // The new value goes at the end, even if shorter; the old bytes stay unused until clear.
    entry.value = text_size_;
    entry.value_size = append_text(value);
    return;
  }
  insert_new(key, value);
}

void StringTable::insert_new(std::string_view key, std::string_view value) {
  table_.reset();
  if (entries_.empty()) entries_.reserve(kFirstEntryCapacity);
  reserve_text(key.size() + value.size() + 2);
  std::size_t key_start = text_size_;
  append_text(key);
  std::size_t value_start = text_size_;
  std::size_t value_size = append_text(value);
  entries_.push_back({key_start, key.size(), value_start, value_size});
  key_sizes_ |= size_bit(key.size());
}

void StringTable::clear() {
  table_.reset();
  // The buffer is kept, so its address alone would not tell find that the indexed keys are gone.
  index_.clear();
  indexed_text_ = nullptr;
  entries_.clear();
  text_size_ = 0;
  key_sizes_ = 0;
}

// The keys and values point into text_; the table owns neither.
GHashTable* StringTable::glib_table() const {
  if (!table_) {
    table_ = new_borrowing_string_table();
    for (const Entry& entry : entries_) {
      insert_borrowed(table_.get(), text_.get() + entry.key, value_of(entry));
    }
  }
  return table_.get();
}
