// RequirementEntries: the entry that each requirement of a loaded package was
// written as, found by the key of the package loaded for it. Over Requires
// then Requires.private, the last entry of a name wins. A package keeps no
// table of them: verification and --print-requires ask for a package's
// entries once, a short list is searched from its end, and a long one gets a
// table for the time of the asking.
#pragma once

#include <string_view>

#include "key_table.h"
#include "package.h"

class RequirementEntries {
 public:
  explicit RequirementEntries(const Package& package);
  RequirementEntries(const RequirementEntries&) = delete;
  RequirementEntries& operator=(const RequirementEntries&) = delete;

  // The last entry named key; null when none is.
  const Requirement* find(std::string_view key) const;

  // The same for the package at position of requires_private. Loading puts
  // there the package of the entry at the same place (private entries
  // first), so when no two entries share a name that entry is the one.
  const Requirement* find_for(std::size_t position, std::string_view key) const;

 private:
  const Requirement& entry_at(std::size_t position) const;

  const Package& package_;
  bool indexed_ = false;
  // Whether the lists are as loading leaves them and no two entries share a
  // name.
  bool positional_ = false;
  mutable KeyTable<const Requirement*> table_;
};
