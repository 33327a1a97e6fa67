// PackageCache: the cache of loaded packages, key -> package, on the keys
// the packages hold. A run may cache a million packages, so a slot is the
// package and its key's hash, sixteen bytes: one flat array with open
// addressing, at most half full. Storing under a key that is there replaces
// the package (the one replaced lives on; the registry keeps it).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "huge_pages.h"
#include "package.h"

class PackageCache {
 public:
  // The package cached under key, or null.
  Package* find(std::string_view key) const;
  // Caches package under its key, replacing what was there.
  void assign(Package* package);
  std::size_t size() const { return size_; }
  void clear();

 private:
  struct Slot {
    Package* package = nullptr;  // null marks an empty slot
    std::uint32_t hash = 0;
  };

  // Where the slot holding key is, or the empty slot where it would go.
  std::size_t slot_of(std::string_view key, std::uint32_t hash) const;
  void grow();

  std::vector<Slot, LargeTableAllocator<Slot>> slots_;
  std::size_t size_ = 0;
};
