// KeyTable: text -> value over keys that the table does not own (views of
// strings that outlive it, such as the keys of loaded packages). One flat
// array of slots with open addressing: no allocation per entry, and
// growing moves slots, not nodes. A key must not be a null view.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "text_hash.h"

template <typename T>
class KeyTable {
 public:
  // Room for expected keys before the first growth; none allocated before
  // the first insertion when expected is 0.
  explicit KeyTable(std::size_t expected = 0) {
    if (expected > 0) slots_.resize(slot_count_for(expected));
  }

  // The value stored under key, or null.
  T* find(std::string_view key) {
    if (slots_.empty()) return nullptr;
    Slot& slot = slot_of(key, hash_of(key));
    return slot.key.data() ? &slot.value : nullptr;
  }

  // Stores value under key unless the key is there; returns the value stored
  // under key and whether it was added now.
  std::pair<T*, bool> insert(std::string_view key, T value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    std::size_t hash = hash_of(key);
    Slot& slot = slot_of(key, hash);
    if (slot.key.data()) return {&slot.value, false};
    slot = {key, hash, std::move(value)};
    ++size_;
    return {&slot.value, true};
  }

  // Stores value under key, replacing what was there; the key's view
  // becomes key.
  void assign(std::string_view key, T value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    std::size_t hash = hash_of(key);
    Slot& slot = slot_of(key, hash);
    if (!slot.key.data()) ++size_;
    slot = {key, hash, std::move(value)};
  }

  std::size_t size() const { return size_; }

  void clear() {
    slots_.clear();
    size_ = 0;
  }

 private:
  struct Slot {
    std::string_view key;  // a null view marks an empty slot
    std::size_t hash = 0;
    T value{};
  };

  static std::size_t slot_count_for(std::size_t expected) {
    return std::bit_ceil(std::max<std::size_t>(16, 2 * expected + 2));
  }

  static std::size_t hash_of(std::string_view key) { return hash_text(key); }

  // The slot holding key, or the empty slot where it would go.
  Slot& slot_of(std::string_view key, std::size_t hash) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (!slot.key.data() || (slot.hash == hash && same_text(slot.key, key))) return slot;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? slot_count_for(0) : slots_.size() * 2);
    old.swap(slots_);
    for (Slot& slot : old) {
      if (slot.key.data()) slot_of(slot.key, slot.hash) = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};
