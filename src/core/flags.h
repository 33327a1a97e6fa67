// Flag assembly over the dependency closure of the requested packages.
//
// Each kind of flag asked for is a section of its own: the closure is walked
// (every package followed by everything it requires, depth first, once per
// path), repeated packages are dropped keeping the last occurrence, -I and -L
// sections are ordered by search-path position, flags repeated back to back
// collapse, and the sysroot goes in front of -I and -L directories.
//
// Walking every path costs as much as the graph has paths (a lattice of
// packages doubles it per level), so outside --debug a closure without a
// requirement cycle is walked meeting each package once, which gives the
// same order; the trace of --debug and the cut of a cycle need every path.
// No walk here recurses: deep chains need no deep stack.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "package.h"

// Puts package, followed by the expansions of its requirements (private ones
// too when include_private), at the front of list. A package already being
// expanded further up the chain is skipped, which cuts requirement cycles.
// Walks every path.
void recursive_fill_list(Package* package, bool include_private, std::deque<Package*>& list);

// The closure of package, each package object once, in the order of its first
// occurrence in what recursive_fill_list puts in front of the list; nullopt
// when that closure has a requirement cycle (its cut makes an expansion depend
// on the path that led to it, so only recursive_fill_list tells).
std::optional<std::vector<Package*>> closure_in_first_order(Package& package,
                                                            bool include_private);

// The closure of the requested packages as every section orders it before
// any sort: the expansion of each requested package in turn with the repeats
// removed (by key, the last occurrence kept). Meets each package once outside
// --debug when the closure has no requirement cycle; walks every path (with
// its trace) otherwise.
std::vector<Package*> packages_closure(const std::vector<Package*>& packages,
                                       bool include_private);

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
// of the directory of -I and -L flags in the classic sysroot mode (the paths
// mode put it into the packages' flags when they were loaded).
std::string flag_list_to_string(const std::vector<const Flag*>& flags);

// The flags string for the requested packages and the FlagKind bits of mask,
// its sections in the order: other compiler flags, -I, -L, then -l and other
// linker flags together.
std::string packages_get_flags(const std::vector<Package*>& packages, std::uint8_t mask);

// packages_get_flags walking every path of the closure in every section, as
// it does under --debug: the plain algorithm the faster walk is held against.
std::string packages_get_flags_literal(const std::vector<Package*>& packages, std::uint8_t mask);
