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

// One flag of an assembled list, and the package it came from.
struct PlacedFlag {
  const Flag* flag;
  const Package* package;
};

// Stable sort by ascending path position.
void packages_sort_by_path_position(std::vector<Package*>& list);

// The flags of the packages, in list order, whose kind shares a bit with
// mask; read from libs when mask has a linker bit, from cflags otherwise.
// Flags of Libs.private count only when private_libs.
std::vector<PlacedFlag> merge_flag_lists(const std::vector<Package*>& list, std::uint8_t mask,
                                         bool private_libs = true);

// Removes each flag equal (kind and text) to the one right before it.
std::vector<PlacedFlag> flag_list_strip_duplicates(const std::vector<PlacedFlag>& flags);

// The flags joined, each followed by one blank, with the sysroot in front
// of the directory of -I and -L flags in the classic sysroot mode (the paths
// mode put it into the packages' flags when they were loaded).
std::string flag_list_to_string(const std::vector<PlacedFlag>& flags);

// The arguments a flag stands for, as a POSIX shell reads its text: split at
// the blanks the text leaves unescaped (a flag such as "-framework NAME" is
// two), without the escapes; the sysroot goes in front of the directory of
// an -I or -L flag, as flag_list_to_string puts it.
std::vector<std::string> flag_arguments(const Flag& flag);

// Whether the flag's argument gets the sysroot after its "-I" or "-L".
bool takes_sysroot(const Flag& flag);

// The flags string for the requested packages and the FlagKind bits of mask,
// its sections in the order: other compiler flags, -I, -L, then -l and other
// linker flags together. Linker sections follow Requires.private when
// private libraries are read (--static).
std::string packages_get_flags(const std::vector<Package*>& packages, std::uint8_t mask);

// Writes what packages_get_flags returns to standard output (the output
// module), outside --debug without putting it together first: a closure of a
// million packages prints megabytes.
void write_package_flags(const std::vector<Package*>& packages, std::uint8_t mask);

// packages_get_flags walking every path of the closure in every section, as
// it does under --debug: the plain algorithm the faster walk is held against.
std::string packages_get_flags_literal(const std::vector<Package*>& packages, std::uint8_t mask);

// The flags packages_get_flags renders, as a list, for packages loaded with
// every field read: linker sections follow Requires.private and take
// Libs.private when private_libs (static linking), else neither (shared
// linking, as a run that does not read them assembles).
std::vector<PlacedFlag> packages_get_flag_list(const std::vector<Package*>& packages,
                                               std::uint8_t mask, bool private_libs);
