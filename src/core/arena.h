// Arena: memory for what lives until the end of the run: the loaded
// packages, their texts, requirement lists and flags. An allocation bumps a
// pointer inside a block; nothing is freed on its own, and the blocks go all
// at once (release). Blocks start small, so that a run that reads a few files
// touches little memory, and double up to a few megabytes, so that a run
// that reads a million files costs a few hundred of them; their unused tails
// are never touched. One arena serves the run (run_arena); a harness's reset
// releases it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Arena {
 public:
  Arena() = default;
  ~Arena() { release(); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // size bytes aligned to alignment (a power of two, at most 16), never
  // null: a failed block allocation throws std::bad_alloc.
  void* allocate(std::size_t size, std::size_t alignment) {
    std::uintptr_t at = (next_ + alignment - 1) & ~(alignment - 1);
    if (at + size > end_ || at < next_) [[unlikely]] return allocate_in_new_block(size, alignment);
    next_ = at + size;
    return reinterpret_cast<void*>(at);
  }

  // Room for count objects of type T, not constructed.
  template <typename T>
  T* allocate_array(std::size_t count) {
    return static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
  }

  // Frees every block; what was allocated is gone.
  void release();

  // The bytes of the blocks held.
  std::size_t bytes_held() const { return held_; }

 private:
  struct Block {
    char* memory;
    std::size_t size;
  };

  // A block of size bytes, held.
  char* new_block(std::size_t size);

  void* allocate_in_new_block(std::size_t size, std::size_t alignment);

  std::uintptr_t next_ = 0;
  std::uintptr_t end_ = 0;
  std::size_t next_block_size_ = 0;
  std::size_t held_ = 0;
  std::vector<Block> blocks_;
};

// The arena of the run, which the package records and everything they point
// to live in.
Arena& run_arena();

// Releases the run's arena (part of reset_process_state): every package,
// text and list allocated in it is gone.
void reset_run_arena();
