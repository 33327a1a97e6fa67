// The entries of a package's requirements found by key, against the plain
// rule: the last entry of that name over Requires, then Requires.private.
// Lists are laid out as loading lays them out, with names shared between
// entries, entries whose package is keyed differently (an uninstalled
// variant) and lists a harness shaped otherwise.
#include "requirement_entries.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "arena_list.h"
#include "numbered.h"
#include "package.h"
#include "process_state.h"
#include "texts.h"

namespace {

const Requirement* plain_entry(const Package& package, std::string_view key) {
  const Requirement* found = nullptr;
  for (const Requirement& entry : package.requires_specs) {
    if (entry.name == key) found = &entry;
  }
  for (const Requirement& entry : package.requires_private_specs) {
    if (entry.name == key) found = &entry;
  }
  return found;
}

// The packages that names load: one per name, some keyed as a variant.
class Loaded {
 public:
  explicit Loaded(std::mt19937& rng) : rng_(rng) {}

  Package* of(const std::string& name) {
    auto found = by_name_.find(name);
    if (found != by_name_.end()) return found->second;
    auto& package = packages_.emplace_back(std::make_unique<Package>());
    package->key = rng_() % 5 == 0 ? name + "-uninstalled" : name;
    by_name_[name] = package.get();
    return package.get();
  }

 private:
  std::mt19937& rng_;
  std::map<std::string, Package*> by_name_;
  std::vector<std::unique_ptr<Package>> packages_;
};

ArenaList<Requirement> random_entries(std::mt19937& rng, std::size_t count, int names) {
  ArenaList<Requirement> entries;
  for (std::size_t i = 0; i < count; ++i) {
    Requirement entry;
    entry.name = numbered("p", rng() % names);
    entries.push_back(entry);
  }
  return entries;
}

// requires_ and requires_private as loading leaves them: private packages in
// field order, then the public ones.
void link_as_loading_does(Package& package, Loaded& loaded) {
  for (const Requirement& entry : package.requires_specs)
    package.requires_.push_back(loaded.of(entry.name.str()));
  for (const Requirement& entry : package.requires_private_specs)
    package.requires_private.push_back(loaded.of(entry.name.str()));
  package.requires_private.insert_at_end(package.requires_.begin(), package.requires_.end());
}

TEST(RequirementEntries, EachPositionFindsTheLastEntryOfItsKey) {
  reset_process_state();
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Loaded loaded(rng);
    Package package;
    int names = 1 + static_cast<int>(rng() % 60);
    package.requires_specs = random_entries(rng, rng() % 30, names);
    package.requires_private_specs = random_entries(rng, rng() % 30, names);
    link_as_loading_does(package, loaded);
    // Some lists as a harness leaves them: a package left out.
    if (seed % 7 == 0 && !package.requires_private.empty()) package.requires_private.truncate(1);
    RequirementEntries entries(package);
    for (std::size_t i = 0; i < package.requires_private.size(); ++i) {
      const Text& key = package.requires_private[i]->key;
      EXPECT_EQ(entries.find_for(i, key), plain_entry(package, key)) << key;
      EXPECT_EQ(entries.find(key), plain_entry(package, key)) << key;
    }
  }
  reset_process_state();
}

}  // namespace
