// The package registry: the cache of loaded packages by key, and the index
// of package files found in the search directories, built once.
//
// The index maps a stem (file name without ".qx") to the file's path and to
// the position of the directory it was found in: opened directories count
// 1, 2, ... in search order, and the first directory wins for a stem.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "package.h"
#include "package_index.h"
#include "string_table.h"

// Registers the virtual package "quarnix", then scans every search directory
// in order. Runs once; later calls do nothing.
void package_init();

// Forgets the index and every loaded package, so that package_init runs
// again. Packages handed out before become invalid.
void reset_registry_state();

// Whether a directory entry of the listing's type (a dirent d_type) at path
// is a regular file. The type answers without a system call; a symbolic
// link, or an entry whose type the listing does not give, is followed to
// what it names.
bool is_regular_entry(unsigned char type, const std::string& path);

// Forgets every loaded package but keeps the index, so that packages load
// afresh as in a new run over the same search directories; the virtual
// package is entered again. Packages handed out before become invalid.
void forget_loaded_packages();

// Whether name is a package file name: longer than ".qx" and ending in it.
bool ends_in_dotqx(std::string_view name);

// Whether name is some package name followed by "-uninstalled".
bool name_ends_in_uninstalled(std::string_view name);

// Whether some indexed stem or cached key ends in "-uninstalled". Without
// one, a search for the uninstalled variant of a package finds nothing.
bool any_uninstalled_name();

// The loaded package cached under key, or null.
Package* find_loaded_package(std::string_view key);

// Takes a loaded package and caches it under its key, replacing (but keeping
// alive) any package cached there before. The package cached is a new record
// in the run's arena with what package held; package itself goes.
Package* cache_package(std::unique_ptr<Package> package);

// Takes apart a package that lives in the run's arena (what it holds
// outside the arena goes); the arena keeps its memory.
struct PackageDestroyer {
  void operator()(Package* package) const { package->~Package(); }
};
using ArenaPackage = std::unique_ptr<Package, PackageDestroyer>;

// A package record with nothing set, in the run's arena, for a load to read
// into and then cache in place (cache_arena_package); taken apart if the
// read ends before that (a fatal condition a harness throws).
ArenaPackage new_arena_package();
Package* cache_arena_package(ArenaPackage package);

// The index: stem -> path of the package file; for_each walks it in the
// iteration order of a GLib hash table fed the same insertions.
const PackageIndex& package_locations();

// The position of the directory that provides stem; 0 when not indexed.
int package_path_position(std::string_view stem);
