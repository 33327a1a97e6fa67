#include "requirement_entries.h"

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

}  // namespace

RequirementEntries::RequirementEntries(const Package& package) : package_(package) {
  std::size_t count = package.requires_specs.size() + package.requires_private_specs.size();
  if (count <= kSearchedEntries) return;
  indexed_ = true;
  for (const Requirement& entry : package.requires_specs) table_.assign(entry.name, &entry);
  for (const Requirement& entry : package.requires_private_specs) table_.assign(entry.name, &entry);
}

const Requirement* RequirementEntries::find(std::string_view key) const {
  if (indexed_) {
    const Requirement* const* found = table_.find(key);
    return found ? *found : nullptr;
  }
  if (const Requirement* entry = last_named(package_.requires_private_specs, key)) return entry;
  return last_named(package_.requires_specs, key);
}
