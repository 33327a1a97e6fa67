// Flag assembly over the dependency closure of the requested packages.
//
// Each kind of flag asked for is a section of its own: the closure is walked
// (every package followed by everything it requires, depth first, once per
// path), repeated packages are dropped keeping the last occurrence, -I and -L
// sections are ordered by search-path position, flags repeated back to back
// collapse, and the sysroot goes in front of -I and -L directories.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "package.h"

// Puts package, followed by the expansions of its requirements (private ones
// too when include_private), at the front of list. A package already being
// expanded further up the chain is skipped, which cuts requirement cycles.
void recursive_fill_list(Package* package, bool include_private, std::deque<Package*>& list);

// Drops every package whose key occurs again later in the list.
std::vector<Package*> package_list_strip_duplicates(const std::vector<Package*>& list);

// Stable sort by ascending path position.
void packages_sort_by_path_position(std::vector<Package*>& list);

// The flags of the packages, in list order, whose kind shares a bit with
// mask; read from libs when mask has a linker bit, from cflags otherwise.
std::vector<const Flag*> merge_flag_lists(const std::vector<Package*>& list, std::uint8_t mask);

// Removes each flag equal (kind and text) to the one right before it.
std::vector<const Flag*> flag_list_strip_duplicates(const std::vector<const Flag*>& flags);

// The flags joined, each followed by one blank, with the sysroot in front
// of the directory of -I and -L flags.
std::string flag_list_to_string(const std::vector<const Flag*>& flags);

// The flags string for the requested packages and the FlagKind bits of mask,
// its sections in the order: other compiler flags, -I, -L, then -l and other
// linker flags together.
std::string packages_get_flags(const std::vector<Package*>& packages, std::uint8_t mask);
