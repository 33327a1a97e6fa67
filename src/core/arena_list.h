// ArenaList<T>: a growable list whose items live in the run's arena
// (arena.h), for the lists of a loaded package (requirements, flags). The
// list itself is one pointer: its length, its room and its items share one
// block, and an empty list holds none. Growing moves the items to a new
// block twice as large and leaves the old one to the arena, so lists that
// know their length reserve it first. T must be trivially copyable and
// trivially destructible; items are never destroyed. Copying a list copies
// its items into a block of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <vector>

#include "arena.h"

template <typename T>
class ArenaList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  ArenaList() = default;
  ArenaList(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  ArenaList(const ArenaList& other) { assign(other.begin(), other.end()); }
  ArenaList(ArenaList&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  ArenaList& operator=(const ArenaList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  ArenaList& operator=(ArenaList&& other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ArenaList& operator=(std::initializer_list<T> items) {
    assign(items.begin(), items.end());
    return *this;
  }
  // The items of a vector, copied.
  explicit ArenaList(const std::vector<T>& items) { assign(items.begin(), items.end()); }
  ArenaList& operator=(const std::vector<T>& items) {
    assign(items.begin(), items.end());
    return *this;
  }
  // A vector of the items, for code that works on vectors (a copy).
  operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  T* data() { return block_ ? block_->items() : nullptr; }
  const T* data() const { return block_ ? block_->items() : nullptr; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  // Room for count items in all, so that adding up to them moves nothing.
  void reserve(std::size_t count) {
    if (count > capacity()) move_to_block(count);
  }

  void push_back(const T& item) {
    if (size() == capacity()) move_to_block(std::max<std::size_t>(4, 2 * capacity()));
    block_->items()[block_->size++] = item;
  }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    push_back(T{static_cast<Args&&>(args)...});
    return back();
  }

  // Replaces the items with those of [first, last).
  template <typename Iterator>
  void assign(Iterator first, Iterator last) {
    clear();
    reserve(static_cast<std::size_t>(std::distance(first, last)));
    for (; first != last; ++first) push_back(*first);
  }
  template <typename Iterator>
  void insert_at_end(Iterator first, Iterator last) {
    reserve(size() + static_cast<std::size_t>(std::distance(first, last)));
    for (; first != last; ++first) push_back(*first);
  }

  // Inserts [first, last) before position.
  template <typename Iterator>
  void insert(const T* position, Iterator first, Iterator last) {
    std::size_t at = static_cast<std::size_t>(position - begin());
    std::size_t count = static_cast<std::size_t>(std::distance(first, last));
    if (count == 0) return;
    std::size_t old_size = size();
    reserve(old_size + count);
    T* items = data();
    std::copy_backward(items + at, items + old_size, items + old_size + count);
    std::copy(first, last, items + at);
    block_->size = static_cast<std::uint32_t>(old_size + count);
  }

  void insert(const T* position, const T& item) {
    T copy = item;  // item may stand in the list
    insert(position, &copy, &copy + 1);
  }

  // Drops the items from position on.
  void truncate(std::size_t count) {
    if (count < size()) block_->size = static_cast<std::uint32_t>(count);
  }
  void erase(T* first, T* last) {
    std::copy(last, end(), first);
    truncate(size() - static_cast<std::size_t>(last - first));
  }
  void erase(T* position) { erase(position, position + 1); }
  void clear() { truncate(0); }

  friend bool operator==(const ArenaList& a, const ArenaList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
    // The items follow the header, aligned for T.
    T* items() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kItemsOffset); }
    const T* items() const {
      return reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + kItemsOffset);
    }
  };
  static constexpr std::size_t kItemsOffset =
      (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

  std::size_t capacity() const { return block_ ? block_->capacity : 0; }

  void move_to_block(std::size_t capacity) {
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    void* memory = run_arena().allocate(kItemsOffset + sizeof(T) * capacity,
                                        std::max(alignof(Block), alignof(T)));
    Block* block = static_cast<Block*>(memory);
    block->size = static_cast<std::uint32_t>(size());
    block->capacity = static_cast<std::uint32_t>(capacity);
    if (block_) std::memcpy(static_cast<void*>(block->items()), block_->items(), sizeof(T) * size());
    block_ = block;
  }

  Block* block_ = nullptr;
};
