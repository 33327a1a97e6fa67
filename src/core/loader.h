// Package loading: a package name or a package file path becomes a loaded,
// verified Package together with everything it requires.
//
// A name is looked up in the cache, then as its preferred "-uninstalled"
// variant, then in the index; a name ending in ".qx" is read as a file. The
// package is cached before its requirements load, so cycles end; a missing
// requirement or a failed verification ends the process. A file name that
// names (as the same device and inode) a file whose load is in progress
// further up the chain gives the package being loaded, so that files which
// require each other by file name end too. Loading keeps the chain of loads
// in progress on an explicit stack: a chain of any length needs no deeper
// call stack.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "load_failure.h"
#include "package.h"
#include "registry.h"

// The loaded package, or null when it cannot be found (reported) or its
// file cannot be read.
Package* get_package(const Text& name);

// The same, without the not-found report.
Package* get_package_quiet(const Text& name);

// Frees what loading keeps from one load to the next (part of
// reset_process_state).
void reset_loader_state();

// Why a load gave no package, and what it printed about that.
struct MissingPackage {
  bool unreadable = false;  // its file is indexed or named but cannot be opened
  std::string report;       // the not-found report (when warned) or the open failure
};

// get_package (warn) or get_package_quiet, telling why there is no package.
Package* load_package(const Text& name, bool warn, MissingPackage& missing);

// The packages whose loads are in progress, outermost first: the chain of
// requirements that led to the innermost load, each by its key (by the name
// asked for while its file is read). A load that is only trying its
// uninstalled variant is left out; the variant stands for it. Empty outside
// a load.
std::vector<std::string> loads_in_progress();

// The key of a package requested by its file name (ending in ".qx"): from
// the last '/' (kept) up to the ending; without a '/', the name without it.
std::string package_key_for_file(std::string_view file_name);

// "Package 'NAME', required by 'KEY', not found", with its line end: the
// message that ends loading when a requirement cannot be found.
std::string requirement_not_found_message(std::string_view name, std::string_view key);

// Prints "KEY NAME - DESCRIPTION" for every indexed package that loads, the
// names in one column one position after the longest stem.
void print_package_list();

// The rules of loading that the checker follows too, so that it reads a
// file as a load would. The small ones are inline: a load runs them for
// every package.

// Whether a request for the package name name (not a file name) first tries
// its uninstalled variant: unless QUARNIX_DISABLE_UNINSTALLED is set or the
// name is such a variant itself.
bool tries_uninstalled_variant(std::string_view name);

// The name of the uninstalled variant of name: name followed by
// "-uninstalled".
std::string uninstalled_variant_name(std::string_view name);

// A package file found through the index, and the key of the package read
// from it.
struct IndexedFile {
  std::string path;
  std::string key;
};

// The file that a request for the package name name reads when nothing is
// loaded yet: its uninstalled variant's when the request tries the variant,
// the variant is indexed and its file can be opened (a load of the variant
// then gives a package, which is preferred); otherwise name's own. Nothing
// when neither is indexed. Loads nothing.
std::optional<IndexedFile> indexed_file_for_name(std::string_view name);

// Sets on a package read from the file at path what loading sets: its key,
// whether it is uninstalled (the path holds "uninstalled.qx"), its directory
// position (position when the index gave one, else the key's) and, while a
// load observer takes the failures, which name it, its path.
inline void complete_loaded_package(Package& package, std::string_view path, const Text& key,
                                    std::optional<int> position) {
  package.uninstalled = path.find("uninstalled.qx") != std::string_view::npos;
  if (load_observer()) package.path = path;
  package.key = key;
  package.path_position = position ? *position : package_path_position(package.key);
}

// Makes room in the package's lists for its requirements, and in
// private_packages for what finish_requirement_lists puts there, so that
// linking moves nothing.
inline void reserve_requirement_lists(Package& package, ArenaList<Package*>& private_packages) {
  package.requires_.reserve(package.requires_specs.size());
  private_packages.reserve(package.requires_private_specs.size() + package.requires_specs.size());
}

// Links required, the package loaded for the requirement entry of package,
// as loading links them, one entry at a time in field order, public entries
// (is_public) before private ones: the package goes onto requires_ for a
// public entry, else onto private_packages. The entry itself is found again
// by the loaded package's key (RequirementEntries), the last of a name
// winning.
inline void link_requirement(Package& package, bool is_public, Package* required,
                             ArenaList<Package*>& private_packages) {
  (is_public ? package.requires_ : private_packages).push_back(required);
}

// After the last entry: requires_private becomes the private packages in
// field order followed by every package of requires_. Until then it stays as
// it was, empty for a package being loaded, which is what walks over a
// requirement cycle meet.
inline void finish_requirement_lists(Package& package, ArenaList<Package*> private_packages) {
  private_packages.insert_at_end(package.requires_.begin(), package.requires_.end());
  package.requires_private = std::move(private_packages);
}
