/*
 * Keeps entries in insertion order and finds them by linear search while there are at most eight,
 * through a hash index beyond that. The GLib table serves iteration only: it is built on first use
 * and dropped at each insert or clear, so the pointers it borrows never outlive the text they
 * point to.
 */
#include "string_table.h"

namespace {

// Up to this many entries a linear search beats hashing the key.
constexpr std::size_t kLinearSearchSize = 8;

}  // namespace

StringTable::StringTable() = default;
StringTable::~StringTable() = default;

const std::pair<std::string, std::string>* StringTable::find(std::string_view key) const {
  if (entries_.size() <= kLinearSearchSize) {
    for (const auto& entry : entries_) {
      if (entry.first == key) return &entry;
    }
    return nullptr;
  }
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : &entries_[found->second];
}

std::pair<std::string, std::string>* StringTable::find(std::string_view key) {
  return const_cast<std::pair<std::string, std::string>*>(std::as_const(*this).find(key));
}

bool StringTable::contains(std::string_view key) const { return find(key) != nullptr; }

const char* StringTable::lookup(std::string_view key) const {
  const auto* entry = find(key);
  return entry ? entry->second.c_str() : nullptr;
}

void StringTable::insert(std::string_view key, std::string_view value) {
  // Dropped even when only a value is replaced, because assigning to the string may move the
  // characters the table points to.
  table_.reset();
  if (auto* entry = find(key)) {
    entry->second = value;
    return;
  }
  entries_.emplace_back(key, value);
  // The ninth entry triggers indexing of all nine; later ones are added singly. The index keys are
  // views of the stored keys, which stay put in the deque.
  if (entries_.size() == kLinearSearchSize + 1) {
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  } else if (entries_.size() > kLinearSearchSize) {
    index_.emplace(entries_.back().first, entries_.size() - 1);
  }
}

void StringTable::clear() {
  table_.reset();
  index_.clear();
  entries_.clear();
}

// The keys and values point into entries_; the table owns neither.
GHashTable* StringTable::glib_table() const {
  if (!table_) {
    table_ = new_borrowing_string_table();
    // Replays the insertions in their original order, on which the iteration order depends.
    for (const auto& entry : entries_) {
      insert_borrowed(table_.get(), entry.first.c_str(), entry.second.c_str());
    }
  }
  return table_.get();
}
