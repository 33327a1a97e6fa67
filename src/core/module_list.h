// Requirement lists: package names, each optionally followed by an operator
// and a version, separated by commas or whitespace ("foo >= 1.2, bar"). The
// same syntax serves Requires, Requires.private, Conflicts and the package
// list given on the command line. An operator must stand between whitespace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "package.h"

// The pieces of a list, one per entry; every piece after the first begins
// with the separators that ended the previous entry, and a list that ends in
// separators yields a last piece of separators only.
std::vector<std::string> split_module_list(std::string_view text);

// The entries of a list, in written order, each owned by owner (null for the
// command line). Syntax errors end the process with a message naming path,
// which is a package file or "(command line arguments)".
ArenaList<Requirement> parse_module_list(Package* owner, std::string_view text,
                                         const std::string& path);

// Handlers of the Requires, Requires.private and Conflicts fields; raw is the
// value as it stands after the colon.
void parse_requires(Package& package, std::string_view raw, const std::string& path);
void parse_requires_private(Package& package, std::string_view raw, const std::string& path);
void parse_conflicts(Package& package, std::string_view raw, const std::string& path);
