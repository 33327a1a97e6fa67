#include "string_table.h"

#include <algorithm>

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
  if (entries_.size() <= kLinearSearchSize) {
    for (const Entry& entry : entries_) {
      if (key_of(entry) == key) return &entry;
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

// Appends text and a NUL to text_; returns where the text starts.
std::size_t StringTable::append(std::string_view text) {
  if (text_.capacity() < kFirstTextCapacity) text_.reserve(kFirstTextCapacity);
  std::size_t start = text_.size();
  text_.append(text).push_back('\0');
  return start;
}

void StringTable::insert(std::string_view key, std::string_view value) {
  table_.reset();
  std::size_t value_size = std::min(value.size(), value.find('\0'));
  if (const Entry* found = find(key)) {
    Entry& entry = entries_[found - entries_.data()];
    entry.value = append(value);
    entry.value_size = value_size;
    return;
  }
  if (entries_.empty()) entries_.reserve(kFirstEntryCapacity);
  std::size_t key_start = append(key);
  std::size_t value_start = append(value);
  entries_.push_back({key_start, key.size(), value_start, value_size});
}

void StringTable::clear() {
  table_.reset();
  index_.clear();
  indexed_text_ = nullptr;
  entries_.clear();
  text_.clear();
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
