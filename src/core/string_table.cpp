#include "string_table.h"

#include <algorithm>
#include <cstring>

namespace {

// Up to this many entries a linear search beats hashing the key.
constexpr std::size_t kLinearSearchSize = 8;

// Room for the variables of a small package file at the first insertion.
constexpr std::size_t kFirstTextCapacity = 120;
constexpr std::size_t kFirstEntryCapacity = 4;

}  // namespace

StringTable::StringTable() = default;
StringTable::~StringTable() = default;

const StringTable::Entry* StringTable::find(std::string_view key) const {
  if (!(key_sizes_ & size_bit(key.size()))) return nullptr;
  if (entries_.size() <= kLinearSearchSize) {
    // Most keys differ in length or in their first byte.
    for (const Entry& entry : entries_) {
      if (entry.key_size != key.size()) continue;
      const char* stored = text_.data() + entry.key;
      if (key.empty() || (stored[0] == key[0] && std::memcmp(stored, key.data(), key.size()) == 0))
        return &entry;
    }
    return nullptr;
  }
  // Entries are only ever appended; a moved buffer means new keys for all.
  if (indexed_text_ != text_.data()) {
    index_.clear();
    indexed_text_ = text_.data();
  }
  for (std::size_t i = index_.size(); i < entries_.size(); ++i)
    index_.insert(key_of(entries_[i]), i);
  const std::size_t* found = index_.find(key);
  return found ? &entries_[*found] : nullptr;
}

bool StringTable::contains(std::string_view key) const { return find(key) != nullptr; }

const char* StringTable::lookup(std::string_view key) const {
  const Entry* entry = find(key);
  return entry ? value_of(*entry) : nullptr;
}

std::optional<std::string_view> StringTable::lookup_view(std::string_view key) const {
  const Entry* entry = find(key);
  if (!entry) return std::nullopt;
  return std::string_view(value_of(*entry), entry->value_size);
}

// Appends first and a NUL, then second and a NUL (when there is a second),
// to text_; returns where first starts.
std::size_t StringTable::append(std::string_view first, std::optional<std::string_view> second) {
  if (text_.capacity() < kFirstTextCapacity) text_.reserve(kFirstTextCapacity);
  std::size_t start = text_.size();
  std::size_t second_size = second ? second->size() + 1 : 0;
  // The new bytes start as NULs; the texts go before theirs.
  text_.resize(start + first.size() + 1 + second_size);
  char* out = text_.data() + start;
  std::memcpy(out, first.data(), first.size());
  if (second) std::memcpy(out + first.size() + 1, second->data(), second->size());
  return start;
}

void StringTable::insert(std::string_view key, std::string_view value) {
  table_.reset();
  std::size_t value_size = std::min(value.size(), value.find('\0'));
  if (const Entry* found = find(key)) {
    Entry& entry = entries_[found - entries_.data()];
    entry.value = append(value, std::nullopt);
    entry.value_size = value_size;
    return;
  }
  insert_new(key, value);
}

void StringTable::insert_new(std::string_view key, std::string_view value) {
  table_.reset();
  std::size_t value_size = std::min(value.size(), value.find('\0'));
  if (entries_.empty()) entries_.reserve(kFirstEntryCapacity);
  std::size_t key_start = append(key, value);
  entries_.push_back({key_start, key.size(), key_start + key.size() + 1, value_size});
  key_sizes_ |= size_bit(key.size());
}

void StringTable::clear() {
  table_.reset();
  index_.clear();
  indexed_text_ = nullptr;
  entries_.clear();
  text_.clear();
  key_sizes_ = 0;
}

// The keys and values point into text_; the table owns neither.
GHashTable* StringTable::glib_table() const {
  if (!table_) {
    table_ = new_borrowing_string_table();
    for (const Entry& entry : entries_) {
      insert_borrowed(table_.get(), text_.data() + entry.key, value_of(entry));
    }
  }
  return table_.get();
}
