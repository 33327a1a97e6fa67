// Verification of a freshly loaded package: required fields, the versions of
// its requirements, its conflicts; then the removal of -I and -L flags that
// name system directories. A failed check ends the process.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "package.h"
#include "requirement_entries.h"

// Checks the package, then strips its system include and library flags.
// Returns only when every check passed. The system directories are read
// from the environment at the first call and kept.
void verify_package(Package& package);

// Forgets the system directories read from the environment.
void reset_verify_state();

// Ends the process when a package that package requires does not stand in
// the relation its entry writes (for_each_version_mismatch), with the first
// such package; with a load observer, each is a failure handed to it.
void check_requirement_versions(const Package& package);

// Ends the process when a package of the closure of package (itself and
// everything it requires, private requirements included) is named by one of
// its conflicts; reports the first such package in the order of the closure
// walk, with the first of the package's conflicts that names it (with a load
// observer, as a failure handed to it). Under --debug it first writes the
// trace of the closure walk over every path.
void check_conflicts(Package& package);

// The same over every path of the closure, with its trace: the plain
// algorithm the check above is held against.
void check_conflicts_literal(Package& package);

// Appends the fields of text, split at every ':', to list (empty fields
// included; an empty text adds nothing).
void add_env_variable_to_list(std::vector<std::string>& list, const std::string& text);

// Whether verification removes the flag: an -I flag naming a system include
// directory, or an -L flag naming a system library directory, unless
// QUARNIX_ALLOW_SYSTEM_CFLAGS, respectively QUARNIX_ALLOW_SYSTEM_LIBS, is set.
// The system include directories are QUARNIX_SYSTEM_INCLUDE_PATH (or the
// built-in default), C_INCLUDE_PATH and CPLUS_INCLUDE_PATH; the library
// directories QUARNIX_SYSTEM_LIBRARY_PATH (or the built-in default). Read
// from the environment once, as for verify_package.
bool is_removed_system_flag(const Flag& flag);

// Whether the required package's version stands in the relation written in
// wanted (as it does when the package has none yet, met again inside a
// requirement cycle).
bool version_fits(const Package& required, const Requirement& wanted);

// The message that ends verification when the required package's version
// does not stand in the relation written in wanted ("Package 'KEY' requires
// ..."), with the hint naming its URL; nothing when the version fits.
std::optional<std::string> version_mismatch_message(const Package& package, const Package& required,
                                                    const Requirement& wanted);

// Calls report(entry, required, message) for each package required of
// package.requires_private, in list order, whose version does not stand in
// the relation that the entry written for its key (RequirementEntries)
// states (a package without such an entry is not checked), message being
// version_mismatch_message's.
template <typename Report>
void for_each_version_mismatch(const Package& package, Report&& report) {
  if (package.requires_private.empty()) return;
  RequirementEntries entries(package);
  for (std::size_t i = 0; i < package.requires_private.size(); ++i) {
    const Package* required = package.requires_private[i];
    const Requirement* entry = entries.find_for(i, required->key);
    if (!entry || version_fits(*required, *entry)) continue;
    if (std::optional<std::string> message = version_mismatch_message(package, *required, *entry)) {
      report(*entry, *required, *message);
    }
  }
}

// The message that ends verification when candidate is what conflict names
// ("Version V of KEY creates a conflict. ..."); nothing when it is not.
std::optional<std::string> conflict_message(const Requirement& conflict, const Package& candidate);
