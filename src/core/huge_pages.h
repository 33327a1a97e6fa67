// Memory for the large tables of a run over a million package files (the
// cache of loaded packages, the index's hash, the arena's largest blocks):
// aligned to two megabytes and marked for huge pages, so that a table that
// lookups hit at random takes one TLB entry per two megabytes instead of one
// per four kilobytes. Smaller requests are ordinary allocations. A failed
// allocation throws std::bad_alloc, as every other one does.
#pragma once

#include <cstddef>
#include <new>

constexpr std::size_t kHugePageSize = 2 * 1024 * 1024;

// size bytes; from kHugePageSize on, aligned to it and marked.
void* allocate_large(std::size_t size);
// Frees what allocate_large(size) gave.
void free_large(void* memory, std::size_t size) noexcept;

// A std::vector allocator over allocate_large.
template <typename T>
struct LargeTableAllocator {
  using value_type = T;
  LargeTableAllocator() = default;
  template <typename U>
  LargeTableAllocator(const LargeTableAllocator<U>&) {}
  T* allocate(std::size_t count) { return static_cast<T*>(allocate_large(count * sizeof(T))); }
  void deallocate(T* items, std::size_t count) noexcept { free_large(items, count * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeTableAllocator<U>&) const {
    return true;
  }
};
