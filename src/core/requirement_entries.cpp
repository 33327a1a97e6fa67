#include "requirement_entries.h"

#include <algorithm>
#include <vector>

namespace {

// Up to this many entries a search from the end beats building a table.
constexpr std::size_t kSearchedEntries = 16;

// The last entry of list named key, or null.
const Requirement* last_named(const ArenaList<Requirement>& list, std::string_view key) {
  for (const Requirement* entry = list.end(); entry != list.begin();) {
    --entry;
    if (entry->name == key) return entry;
  }
  return nullptr;
}

// One name always loads one package; so packages that all differ come from
// names that all differ. A short list is compared pair by pair, without a
// sorted copy.
bool all_different(const ArenaList<Package*>& packages) {
  if (packages.size() <= kSearchedEntries) {
    for (Package* const* a = packages.begin(); a != packages.end(); ++a) {
      if (std::find(a + 1, packages.end(), *a) != packages.end()) return false;
    }
    return true;
  }
  std::vector<const Package*> sorted(packages.begin(), packages.end());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

}  // namespace

RequirementEntries::RequirementEntries(const Package& package) : package_(package) {
  std::size_t count = package.requires_specs.size() + package.requires_private_specs.size();
  positional_ = package.requires_private.size() == count &&
                package.requires_.size() == package.requires_specs.size() &&
                all_different(package.requires_private);
  if (positional_ || count <= kSearchedEntries) return;
  indexed_ = true;
  for (const Requirement& entry : package.requires_specs) table_.assign(entry.name, &entry);
  for (const Requirement& entry : package.requires_private_specs) table_.assign(entry.name, &entry);
}

const Requirement& RequirementEntries::entry_at(std::size_t position) const {
  std::size_t private_count = package_.requires_private_specs.size();
  return position < private_count ? package_.requires_private_specs[position]
                                  : package_.requires_specs[position - private_count];
}

const Requirement* RequirementEntries::find_for(std::size_t position, std::string_view key) const {
  if (positional_) {
    const Requirement& entry = entry_at(position);
    if (entry.name == key) return &entry;
  }
  return find(key);
}

const Requirement* RequirementEntries::find(std::string_view key) const {
  if (indexed_) {
    const Requirement* const* found = table_.find(key);
    return found ? *found : nullptr;
  }
  if (const Requirement* entry = last_named(package_.requires_private_specs, key)) return entry;
  return last_named(package_.requires_specs, key);
}
