/*
 * The size alone picks between plain and aligned operator new, so free_large must get the very
 * size allocate_large got, or the wrong operator delete runs.
 */
#include "huge_pages.h"

#include <sys/mman.h>

void* allocate_large(std::size_t size) {
  if (size < kHugePageSize) return ::operator new(size);
  void* memory = ::operator new(size, std::align_val_t{kHugePageSize});
  // Advice only: where huge pages are off, nothing changes.
  madvise(memory, size, MADV_HUGEPAGE);
  return memory;
}

void free_large(void* memory, std::size_t size) noexcept {
  if (size < kHugePageSize) {
    ::operator delete(memory);
  } else {
    ::operator delete(memory, std::align_val_t{kHugePageSize});
  }
}
