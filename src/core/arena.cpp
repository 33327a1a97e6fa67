#include "arena.h"

#include <algorithm>
#include <new>

#include "huge_pages.h"

namespace {

// The first block holds the records of a few dozen small packages; each
// next block doubles, up to the largest size.
constexpr std::size_t kFirstBlockSize = 16 * 1024;
constexpr std::size_t kLargestBlockSize = 4 * 1024 * 1024;
// A request this large gets a block of its own, and the current block stays.
constexpr std::size_t kOwnBlockSize = kLargestBlockSize / 4;

// Never destroyed: what the run allocated lives until the process ends, and
// handing the blocks back one by one at exit is wasted work.
union ImmortalArena {
  ImmortalArena() : value() {}
  ~ImmortalArena() {}
  Arena value;
};

ImmortalArena arena;

}  // namespace

// Through operator new, so that a failed allocation ends the programs the
// way every other one does; the largest blocks on huge pages, since a run
// that fills them touches every page.
char* Arena::new_block(std::size_t size) {
  blocks_.reserve(blocks_.size() + 1);
  char* block = static_cast<char*>(allocate_large(size));
  blocks_.push_back({block, size});
  held_ += size;
  return block;
}

void* Arena::allocate_in_new_block(std::size_t size, std::size_t alignment) {
  if (size >= kOwnBlockSize) {
    char* block = new_block(size + alignment);
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<void*>((start + alignment - 1) & ~(alignment - 1));
  }
  std::size_t block_size = std::max(next_block_size_, kFirstBlockSize);
  next_block_size_ = std::min(block_size * 2, kLargestBlockSize);
  block_size = std::max(block_size, size + alignment);
  char* block = new_block(block_size);
  next_ = reinterpret_cast<std::uintptr_t>(block);
  end_ = next_ + block_size;
  return allocate(size, alignment);
}

void Arena::release() {
  for (const Block& block : blocks_) free_large(block.memory, block.size);
  blocks_.clear();
  next_ = end_ = 0;
  next_block_size_ = 0;
  held_ = 0;
}

Arena& run_arena() { return arena.value; }

void reset_run_arena() { arena.value.release(); }
