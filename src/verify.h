// Verification of a freshly loaded package: required fields, the versions of
// its requirements, its conflicts; then the removal of -I and -L flags that
// name system directories. A failed check ends the process.
#pragma once

#include <string>
#include <vector>

struct Package;

// Checks the package, then strips its system include and library flags.
// Returns only when every check passed.
void verify_package(Package& package);

// Ends the process when a package of the closure of package (itself and
// everything it requires, private requirements included) is named by one of
// its conflicts; reports the first such package in the order of the closure
// walk, with the first of the package's conflicts that names it.
void check_conflicts(Package& package);

// The same over every path of the closure, as --debug walks it (with its
// trace): the plain algorithm the check above is held against.
void check_conflicts_literal(Package& package);

// Appends the fields of text, split at every ':', to list (empty fields
// included; an empty text adds nothing).
void add_env_variable_to_list(std::vector<std::string>& list, const std::string& text);
