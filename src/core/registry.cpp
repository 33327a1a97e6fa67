#include "registry.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "active_target.h"
#include "arena.h"
#include "build_config.h"
#include "diagnostics.h"
#include "directory_listing.h"
#include "package_cache.h"
#include "search_path.h"

namespace {

bool package_init_done = false;

struct Registry {
  // Every package ever loaded, kept alive to the end of the process; a
  // package replaced in the cache may still be referenced by others.
  std::vector<ArenaPackage> loaded;
  PackageCache packages;
  PackageIndex locations;
};

// Holds a value that is never destroyed: the packages live until the
// process ends, and taking thousands of them apart at exit is wasted work.
template <typename T>
union Immortal {
  Immortal() : value() {}
  ~Immortal() {}
  T value;
};

Immortal<Registry> registry;
auto& loaded = registry.value.loaded;
auto& packages = registry.value.packages;
auto& locations = registry.value.locations;
int scanned_dir_count = 0;
// The directories scanned, by device and inode.
std::set<std::pair<dev_t, ino_t>> scanned_dirs;
bool uninstalled_name_seen = false;

void note_name(std::string_view name) {
  if (name.ends_with("-uninstalled")) uninstalled_name_seen = true;
}

// What the selected target says, beside its search path (qx_path): its
// name and its system directories.
void add_target_variables(StringTable& variables) {
  const ActiveTarget& target = *active_target();
  variables.insert("qx_target", target.target.name);
  variables.insert("qx_system_include_path",
                   builtin_setting(TargetSetting::system_include_path).value_or(""));
  variables.insert("qx_system_library_path",
                   builtin_setting(TargetSetting::system_library_path).value_or(""));
}

void add_virtual_quarnix_package() {
  auto package = std::make_unique<Package>();
  package->key = "quarnix";
  package->name = "quarnix";
  package->version = QUARNIX_VERSION;
  package->description = "quarnix is a system for managing compile/link flags for libraries";
  package->url = QUARNIX_URL;
  package->variables = std::make_unique<StringTable>();
  package->variables->insert("qx_path", quarnix_qx_path);
  if (active_target()) add_target_variables(*package->variables);
  debug_spew("Adding virtual 'quarnix' package to list of known packages\n");
  cache_package(std::move(package));
}

// One entry of a listing, with the trace of every decision.
void index_entry_traced(const std::string& dir_prefix, std::uint32_t directory,
                        std::string_view name, unsigned char type, std::string& path) {
  if (!ends_in_dotqx(name)) {
    debug_spew("Ignoring file '%s' in search directory; not a .qx file\n", name.data());
    return;
  }
  debug_spew("File '%s' appears to be a .qx file\n", name.data());
  std::string_view stem = name.substr(0, name.size() - 3);
  int stem_size = static_cast<int>(stem.size());
  auto is_regular = [&] {
    path.assign(dir_prefix).append(1, '/').append(name);
    return is_regular_entry(type, path);
  };
  switch (locations.add_unless_known(stem, directory, scanned_dir_count, is_regular)) {
    case PackageIndex::Added::known:
      debug_spew("File '%s' ignored, we already know about package '%.*s'\n", name.data(),
                 stem_size, stem.data());
      // Kept as a shadowed file, as the scan without the trace keeps it.
      if (is_regular()) locations.add_candidate(stem, directory, scanned_dir_count);
      break;
    case PackageIndex::Added::added:
      note_name(stem);
      debug_spew("Will find package '%.*s' in file '%s'\n", stem_size, stem.data(), path.c_str());
      break;
    case PackageIndex::Added::refused:
      debug_spew("Ignoring '%.*s' while looking for '%s'; not a regular file.\n", stem_size,
                 stem.data(), path.c_str());
      break;
  }
}

// Whether the entry name of the listing of dir_prefix, of a type other than a
// regular file, is one or leads to one.
[[gnu::noinline]] bool is_regular_listed(const std::string& dir_prefix, std::string_view name,
                                         unsigned char type, std::string& path) {
  path.assign(dir_prefix).append(1, '/').append(name);
  return is_regular_entry(type, path);
}

// One entry of a listing. A regular file in the listing costs no system call
// and no lookup: the index itself drops the later files of a stem.
inline void index_entry(const std::string& dir_prefix, std::uint32_t directory,
                        std::string_view name, unsigned char type, std::string& path) {
  if (!ends_in_dotqx(name)) return;
  if (type != DT_REG && !is_regular_listed(dir_prefix, name, type, path)) return;
  std::string_view stem = name.substr(0, name.size() - 3);
  static_assert(DirectoryListing::kNameSlack >= PackageIndex::kListedBytes);
  locations.add_listed_candidate(stem, directory, scanned_dir_count);
  note_name(stem);
}

// Whether the open listing is of a directory scanned before (by device and
// inode, however it was named). Its files would all be known already, so
// outside --debug it is not read again; the trace reads it, as it shows
// every entry of every scan.
bool scanned_before(const DirectoryListing& listing) {
  struct stat status;
  if (fstat(listing.fd(), &status) != 0) return false;
  return !scanned_dirs.emplace(status.st_dev, status.st_ino).second;
}

void scan_dir(const std::string& dir) {
  std::string opened = dir;
  if (opened.size() > 1 && opened.back() == '/') opened.pop_back();
  DirectoryListing listing(opened.c_str());
  if (!listing.is_open()) {
    debug_spew("Cannot open directory '%s' in package search path: %s\n", dir.c_str(),
               g_strerror(errno));
    return;
  }
  debug_spew("Scanning directory '%s'\n", dir.c_str());
  // A repeat still counts, so the positions of the directories after it
  // stay what they are.
  ++scanned_dir_count;
  if (scanned_before(listing) && !want_debug_spew) return;
  std::uint32_t directory = locations.add_directory(opened);
  std::string path;
  if (want_debug_spew) {
    listing.for_each([&](std::string_view name, unsigned char type) {
      index_entry_traced(opened, directory, name, type, path);
    });
    return;
  }
  listing.for_each([&](std::string_view name, unsigned char type) {
    index_entry(opened, directory, name, type, path);
  });
}

}  // namespace

void package_init() {
  if (package_init_done) return;
  package_init_done = true;
  add_virtual_quarnix_package();
  for (const std::string& dir : search_dirs()) scan_dir(dir);
}

void reset_registry_state() {
  package_init_done = false;
  packages.clear();
  loaded.clear();
  locations.clear();
  scanned_dir_count = 0;
  scanned_dirs.clear();
  uninstalled_name_seen = false;
}

bool is_regular_entry(unsigned char type, const std::string& path) {
  if (type == DT_REG) return true;
  if (type == DT_LNK || type == DT_UNKNOWN) return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
  return false;
}

void forget_loaded_packages() {
  packages.clear();
  loaded.clear();
  if (package_init_done) add_virtual_quarnix_package();
}

bool ends_in_dotqx(std::string_view name) { return name.size() > 3 && name.ends_with(".qx"); }

bool name_ends_in_uninstalled(std::string_view name) {
  return name.size() > 12 && name.ends_with("-uninstalled");
}

bool any_uninstalled_name() { return uninstalled_name_seen; }

Package* find_loaded_package(std::string_view key) {
  return packages.find(key);
}

// The package moves into the run's arena, beside its texts and lists; its
// requirement entries name it as their owner at its new place.
Package* cache_package(std::unique_ptr<Package> package) {
  void* memory = run_arena().allocate(sizeof(Package), alignof(Package));
  Package* cached = new (memory) Package(std::move(*package));
  for (ArenaList<Requirement>* list :
       {&cached->requires_specs, &cached->requires_private_specs, &cached->conflicts}) {
    for (Requirement& entry : *list) {
      if (entry.owner == package.get()) entry.owner = cached;
    }
  }
  return cache_arena_package(ArenaPackage(cached));
}

ArenaPackage new_arena_package() {
  return ArenaPackage(new (run_arena().allocate(sizeof(Package), alignof(Package))) Package());
}

Package* cache_arena_package(ArenaPackage package) {
  Package* cached = package.get();
  loaded.push_back(std::move(package));
  packages.assign(cached);
  note_name(cached->key);
  return cached;
}

const PackageIndex& package_locations() { return locations; }

int package_path_position(std::string_view stem) { return locations.position(stem); }
