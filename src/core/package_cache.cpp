/*
 * Finds and stores packages by probing forward from the key's hash: find and assign share slot_of,
 * which ends at the key or at an empty slot, so some slot must stay empty.
 */
#include "package_cache.h"

#include "text_hash.h"

namespace {

constexpr std::size_t kFirstSlotCount = 64;

}  // namespace

std::size_t PackageCache::slot_of(std::string_view key, std::uint32_t hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.package || (slot.hash == hash && slot.package->key == key)) return at;
  }
}

Package* PackageCache::find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  return slots_[slot_of(key, hash_text(key))].package;
}

void PackageCache::assign(Package* package) {
  // With 32 of 64 slots filled, the next store doubles the table, since 2 * 33 exceeds 64, even if
  // it only replaces.
  if (2 * (size_ + 1) > slots_.size()) grow();
  std::uint32_t hash = hash_text(package->key);
  Slot& slot = slots_[slot_of(package->key, hash)];
  if (!slot.package) ++size_;
  slot = {package, hash};
}

void PackageCache::grow() {
  std::vector<Slot, LargeTableAllocator<Slot>> old(slots_.empty() ? kFirstSlotCount : 2 * slots_.size());
  old.swap(slots_);
  std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.package) continue;
    // The old keys are distinct, so no key needs comparing.
    std::size_t at = slot.hash & mask;
    while (slots_[at].package) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void PackageCache::clear() {
  slots_.clear();
  size_ = 0;
}
