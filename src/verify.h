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

// Appends the fields of text, split at every ':', to list (empty fields
// included; an empty text adds nothing).
void add_env_variable_to_list(std::vector<std::string>& list, const std::string& text);
