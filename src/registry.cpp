/*
 * Indexes the .qx files of the search directories by stem and owns the packages loaded so far,
 * which are found by key. package_init does the indexing once, in search order, so the first file
 * met for a stem wins. The search directories and quarnix_qx_path must therefore be set before it
 * runs; later changes are not picked up until reset_registry_state clears everything.
 */
#include "registry.h"

#include <dirent.h>
#include <glib.h>

#include <cerrno>
#include <unordered_map>
#include <vector>

#include "build_config.h"
#include "diagnostics.h"
#include "search_path.h"

namespace {

bool package_init_done = false;

// Every package ever loaded, kept alive to the end of the process; a package
// replaced in the cache may still be referenced by others.
std::vector<std::unique_ptr<Package>> loaded;
std::unordered_map<std::string, Package*> packages;

StringTable locations;
// Stem -> number of the directory that supplied its file, counted from 1; package_path_position
// answers 0 for a stem with no indexed file.
std::unordered_map<std::string, int> path_positions;
int scanned_dir_count = 0;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

void add_virtual_quarnix_package() {
  auto package = std::make_unique<Package>();
  package->key = "quarnix";
  package->name = "quarnix";
  package->version = QUARNIX_VERSION;
  package->description = "quarnix is a system for managing compile/link flags for libraries";
  package->url = QUARNIX_URL;
  package->variables = std::make_unique<StringTable>();
  package->variables->insert("qx_path", quarnix_qx_path);
  debug_spew("Adding virtual 'quarnix' package to list of known packages\n");
  cache_package(std::move(package));
}

void index_entry(const std::string& dir_prefix, const char* entry_name) {
  if (!ends_in_dotqx(entry_name)) {
    debug_spew("Ignoring file '%s' in search directory; not a .qx file\n", entry_name);
    return;
  }
  debug_spew("File '%s' appears to be a .qx file\n", entry_name);
  // Drops the three characters of ".qx": "zlib.qx" is indexed as "zlib".
  std::string stem(entry_name, std::char_traits<char>::length(entry_name) - 3);
  if (locations.contains(stem)) {
    debug_spew("File '%s' ignored, we already know about package '%s'\n", entry_name, stem.c_str());
    return;
  }
  std::string path = dir_prefix + "/" + entry_name;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
    locations.insert(stem, path);
    path_positions[stem] = scanned_dir_count;
    debug_spew("Will find package '%s' in file '%s'\n", stem.c_str(), path.c_str());
  } else {
    debug_spew("Ignoring '%s' while looking for '%s'; not a regular file.\n", stem.c_str(),
               path.c_str());
  }
}

void scan_dir(const std::string& dir) {
  std::string opened = dir;
  // One trailing slash goes, so that index_entry joins "/a/" and "x.qx" as "/a/x.qx"; the root "/"
  // stays, as an empty name could not be opened.
  if (opened.size() > 1 && opened.back() == '/') opened.pop_back();
  std::unique_ptr<DIR, DirCloser> listing(opendir(opened.c_str()));
  if (!listing) {
    debug_spew("Cannot open directory '%s' in package search path: %s\n", dir.c_str(),
               g_strerror(errno));
    return;
  }
  debug_spew("Scanning directory '%s'\n", dir.c_str());
  // Counted only once the directory is open: if the first of three cannot be opened, the second
  // gets position 1.
  ++scanned_dir_count;
  while (dirent* entry = readdir(listing.get())) index_entry(opened, entry->d_name);
}

}  // namespace

void package_init() {
  if (package_init_done) return;
  package_init_done = true;
  add_virtual_quarnix_package();
  for (const std::string& dir : search_dirs()) scan_dir(dir);
}

// Every Package pointer handed out earlier dangles after this call, because loaded owns the
// objects; packages, which only borrows them, is emptied first.
void reset_registry_state() {
  package_init_done = false;
  packages.clear();
  loaded.clear();
  locations.clear();
  path_positions.clear();
  scanned_dir_count = 0;
}

// A file named just ".qx" is refused, since its stem would be empty.
bool ends_in_dotqx(std::string_view name) { return name.size() > 3 && name.ends_with(".qx"); }

// The suffix is 12 characters long, so a name needs at least one more before it.
bool name_ends_in_uninstalled(std::string_view name) {
  return name.size() > 12 && name.ends_with("-uninstalled");
}

Package* find_loaded_package(const std::string& key) {
  auto found = packages.find(key);
  return found == packages.end() ? nullptr : found->second;
}

// Takes ownership; package must not be null, as its key is read here. A second package under the
// same key takes over the lookup, while the earlier object stays alive in loaded.
Package* cache_package(std::unique_ptr<Package> package) {
  Package* cached = loaded.emplace_back(std::move(package)).get();
  packages[cached->key] = cached;
  return cached;
}

const StringTable& package_locations() { return locations; }

int package_path_position(const std::string& stem) {
  auto found = path_positions.find(stem);
  return found == path_positions.end() ? 0 : found->second;
}
