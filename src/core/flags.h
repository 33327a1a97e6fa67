// Flag assembly over the dependency closure of the requested packages.
//
// Each kind of flag asked for is a section of its own: the closure
// (closure.h: every package followed by everything it requires, repeated
// packages dropped keeping the last occurrence) is taken, -I and -L sections
// are ordered by search-path position, flags repeated back to back collapse,
// and the sysroot goes in front of -I and -L directories. Sections that
// follow the same requirement lists share one closure, except under --debug,
// where each walks its own over every path and traces it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package.h"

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
