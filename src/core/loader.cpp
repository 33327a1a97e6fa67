#include "loader.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "file_identity.h"
#include "load_failure.h"
#include "output.h"
#include "package.h"
#include "package_file.h"
#include "registry.h"
#include "switches.h"
#include "verify.h"

namespace {

// One load in progress. It waits for at most one other load at a time: the
// probe for its uninstalled variant, or one of its requirements. A chain of
// a million loads is a million of these, so it is small.
struct Load {
  enum class Stage : std::uint8_t {
    start,
    probing_variant,
    public_requirements,
    private_requirements
  };

  Load(const Text& requested, bool warn_missing) : name(requested), warn(warn_missing) {}

  Text name;                   // as requested
  Package* package = nullptr;  // once its file is read and it is cached
  const char* path = nullptr;  // the name, when it is the file's path; else in the index
  ArenaList<Package*> private_packages;  // loaded so far, for finish_requirement_lists
  std::uint32_t next = 0;                // the requirement being loaded
  Stage stage = Stage::start;
  bool warn;  // whether a package that cannot be found is reported
};

// The files of the loads in progress by identity, so that a request for a
// file name finds a load of the same file further up the chain at once.
// Nothing is recorded, and no file looked at, until the first request for a
// file name inside a chain asks.
class FilesInProgress {
 public:
  // The package of the nearest load in loads that is reading the file that
  // file_name names; null when there is none.
  Package* find(std::deque<Load>& loads, const Text& file_name) {
    if (loads.size() < 2) return nullptr;
    std::optional<FileId> wanted = file_id(file_name.c_str());
    if (!wanted) return nullptr;
    if (!recording_) {
      recording_ = true;
      for (Load& load : loads) opened(load);
    }
    auto found = packages_.find(*wanted);
    return found == packages_.end() ? nullptr : found->second.back();
  }

  // The load has read its file.
  void opened(const Load& load) {
    if (!recording_ || !load.package) return;
    const char* path = load.path ? load.path : package_locations().lookup(load.name);
    std::optional<FileId> file = path ? file_id(path) : std::nullopt;
    if (!file) return;
    recorded_.push_back({&load, *file});
    packages_[*file].push_back(load.package);
  }

  // The load, the innermost one, ends.
  void ended(const Load& load) {
    if (recorded_.empty() || recorded_.back().load != &load) return;
    auto found = packages_.find(recorded_.back().file);
    found->second.pop_back();
    if (found->second.empty()) packages_.erase(found);
    recorded_.pop_back();
  }

 private:
  // A load whose file is recorded, and the file.
  struct Recorded {
    const Load* load;
    FileId file;
  };

  bool recording_ = false;
  // Innermost load last.
  std::vector<Recorded> recorded_;
  std::unordered_map<FileId, std::vector<Package*>, FileIdHash> packages_;
};

// The loads in progress, outermost first, and their files. A deque grows
// without moving the loads, so a long chain costs no copies.
struct Chain {
  std::deque<Load> loads;
  FilesInProgress files;
  // The path of the file being read, for the reader (one file is read at a
  // time; the buffer keeps its storage from file to file).
  std::string path;
  // Why the load that ended last gave no package.
  MissingPackage missing;
};

// The chain of the load under way, for loads_in_progress.
const Chain* active_chain = nullptr;

// What a load does next: wait for the package of another request, then
// resume with it; or end, giving its result to the load that asked for it.
struct Step {
  bool ends;
  Package* result;
  Text name;
  bool warn;
};

Step end_load(Package* result) { return {true, result, Text(), false}; }

Step wait_for_load(const Text& name, bool warn) { return {false, nullptr, name, warn}; }

// Asks for the next requirement, public ones before private ones; after the
// last one, shapes the lists and verifies the package.
Step request_next_requirement(Load& load) {
  Package& package = *load.package;
  if (load.stage == Load::Stage::public_requirements) {
    if (load.next < package.requires_specs.size()) {
      const Text& name = package.requires_specs[load.next].name;
      debug_spew("Searching for '%s' requirement '%s'\n", package.key.c_str(), name.c_str());
      return wait_for_load(name, load.warn);
    }
    load.stage = Load::Stage::private_requirements;
    load.next = 0;
  }
  if (load.next < package.requires_private_specs.size()) {
    const Text& name = package.requires_private_specs[load.next].name;
    debug_spew("Searching for '%s' private requirement '%s'\n", package.key.c_str(), name.c_str());
    return wait_for_load(name, load.warn);
  }
  finish_requirement_lists(package, std::move(load.private_packages));
  verify_package(package);
  return end_load(&package);
}

void raise_requirement_not_found(const Package& package, const Requirement& entry, bool is_public,
                                 MissingPackage& missing) {
  LoadFailure failure;
  failure.kind = missing.unreadable ? FailureKind::unreadable_file : FailureKind::not_found;
  failure.owner = &package;
  failure.about_requirement = true;
  failure.package = entry.name;
  failure.constraint = entry;
  failure.file = package.path;
  failure.field = is_public ? "Requires" : "Requires.private";
  failure.preceding = std::move(missing.report);
  failure.message = requirement_not_found_message(entry.name, package.key);
  raise_load_failure(std::move(failure));
}

// Links the requirement just loaded to the package. A missing one is fatal,
// or, for an observer, left out.
Step attach_requirement(Chain& chain, Load& load, Package* required) {
  Package& package = *load.package;
  bool is_public = load.stage == Load::Stage::public_requirements;
  const Requirement& entry =
      (is_public ? package.requires_specs : package.requires_private_specs)[load.next];
  if (required) {
    link_requirement(package, is_public, required, load.private_packages);
  } else {
    raise_requirement_not_found(package, entry, is_public, chain.missing);
  }
  ++load.next;
  return request_next_requirement(load);
}

// Reads the package file at path (load.path) and caches the package under
// its key before any of its requirements loads, so that a requirement
// leading back to it finds it. A package found in the index comes with the
// position of its directory.
Step read_package(Chain& chain, Load& load, const std::string& path, bool is_file_name,
                  std::optional<int> position) {
  debug_spew("Reading '%s' from file '%s'\n", load.name.c_str(), path.c_str());
  note_package_file_read(path);
  std::string open_failure;
  // In the arena from the start: the failures a load observer keeps name it.
  ArenaPackage parsed = new_arena_package();
  if (!read_package_file(*parsed, path, switches.loading, &open_failure)) {
    debug_spew("Failed to parse '%s'\n", path.c_str());
    chain.missing = {true, std::move(open_failure)};
    return end_load(nullptr);
  }
  complete_loaded_package(*parsed, path,
                          is_file_name ? Text(package_key_for_file(load.name)) : load.name,
                          position);
  debug_spew("Path position of '%s' is %d\n", parsed->key.c_str(), parsed->path_position);
  debug_spew("Adding '%s' to list of known packages\n", parsed->key.c_str());
  reserve_requirement_lists(*parsed, load.private_packages);
  load.package = cache_arena_package(std::move(parsed));
  chain.files.opened(load);
  load.stage = Load::Stage::public_requirements;
  load.next = 0;
  return request_next_requirement(load);
}

// The package file of a package name, from the index.
Step read_indexed_package(Chain& chain, Load& load) {
  int position = 0;
  if (package_locations().lookup_into(load.name, chain.path, position)) {
    return read_package(chain, load, chain.path, false, position);
  }
  chain.missing = {};
  if (load.warn) {
    chain.missing.report = format_message(
        "Package %s was not found in the quarnix search path.\n"
        "Perhaps you should add the directory containing `%s.qx'\n"
        "to the QUARNIX_PATH environment variable\n",
        load.name.c_str(), load.name.c_str());
    verbose_error("%s", chain.missing.report.c_str());
  }
  return end_load(nullptr);
}

// Whether a search for the uninstalled variant of name could find it: only
// a package cached or indexed under the variant's name can be found. Under
// --debug the search is made in any case, since it traces.
bool uninstalled_variant_may_exist(const Text& name) {
  if (want_debug_spew) return true;
  if (!any_uninstalled_name()) return false;
  std::string variant = uninstalled_variant_name(name);
  return find_loaded_package(variant) || package_locations().contains(variant);
}

// A file name whose file a load further up the chain is reading gives that
// load's package, as a cache hit would; without this, a file that requires
// itself by file name would be read forever.
Step start_load(Chain& chain, Load& load) {
  // A load asked for by another one starts only when nothing is cached.
  if (chain.loads.size() == 1) {
    if (Package* cached = find_loaded_package(load.name)) return end_load(cached);
  }
  bool is_file_name = ends_in_dotqx(load.name);
  if (is_file_name) {
    if (Package* loading = chain.files.find(chain.loads, load.name)) return end_load(loading);
  }
  debug_spew("Looking for package '%s'\n", load.name.c_str());
  if (is_file_name) {
    debug_spew("Considering '%s' to be a filename rather than a package name\n", load.name.c_str());
    load.path = load.name.c_str();
    chain.path.assign(load.name.view());
    return read_package(chain, load, chain.path, true, std::nullopt);
  }
  if (tries_uninstalled_variant(load.name) && uninstalled_variant_may_exist(load.name)) {
    load.stage = Load::Stage::probing_variant;
    return wait_for_load(Text(uninstalled_variant_name(load.name)), false);
  }
  return read_indexed_package(chain, load);
}

// The preferred uninstalled variant, when the probe found one.
Step after_variant_probe(Chain& chain, Load& load, Package* variant) {
  if (!variant) {
    load.stage = Load::Stage::start;
    return read_indexed_package(chain, load);
  }
  debug_spew("Preferring uninstalled version of package '%s'\n", load.name.c_str());
  return end_load(variant);
}

// Moves the innermost load on; loaded is what the load it waited for gave.
Step resume_innermost_load(Chain& chain, Package* loaded) {
  Load& load = chain.loads.back();
  switch (load.stage) {
    case Load::Stage::start: return start_load(chain, load);
    case Load::Stage::probing_variant: return after_variant_probe(chain, load, loaded);
    case Load::Stage::public_requirements:
    case Load::Stage::private_requirements: return attach_requirement(chain, load, loaded);
  }
  return end_load(nullptr);
}

// Loads a package with everything it requires, depth first. The chain of
// loads in progress is an explicit stack, so that a long chain of
// requirements needs no deeper call stack than a short one.
// The chain of the last load that ended, emptied, for the next one: a run
// that lists ten thousand packages starts ten thousand loads.
std::unique_ptr<Chain> spare_chain;

std::unique_ptr<Chain> take_chain() {
  if (!spare_chain) return std::make_unique<Chain>();
  std::unique_ptr<Chain> chain = std::move(spare_chain);
  chain->files = {};
  chain->missing = {};
  return chain;
}

// The loads of the chain are done; it keeps its storage for the next load.
Package* give_back_chain(std::unique_ptr<Chain> chain, Package* result) {
  spare_chain = std::move(chain);
  return result;
}

// A load that ends the process (or, for a harness, throws) takes its chain
// with it.
Package* internal_get_package(const Text& name, bool warn, MissingPackage& missing) {
  std::unique_ptr<Chain> owned = take_chain();
  Chain& chain = *owned;
  const Chain* outer = std::exchange(active_chain, &chain);
  struct Restore {
    const Chain*& active;
    const Chain* outer;
    ~Restore() { active = outer; }
  } restore{active_chain, outer};
  chain.loads.emplace_back(name, warn);
  Package* loaded = nullptr;
  for (;;) {
    Step step = resume_innermost_load(chain, loaded);
    if (!step.ends) {
      // A cached package is what a load of it gives at once, before anything
      // else (a trace line included) happens.
      if (Package* cached = find_loaded_package(step.name)) {
        loaded = cached;
        continue;
      }
      chain.loads.emplace_back(step.name, step.warn);
      continue;
    }
    chain.files.ended(chain.loads.back());
    chain.loads.pop_back();
    if (chain.loads.empty()) {
      if (!step.result) missing = std::move(chain.missing);
      return give_back_chain(std::move(owned), step.result);
    }
    loaded = step.result;
  }
}

}  // namespace

Package* get_package(const Text& name) {
  MissingPackage missing;
  return internal_get_package(name, true, missing);
}

Package* get_package_quiet(const Text& name) {
  MissingPackage missing;
  return internal_get_package(name, false, missing);
}

void reset_loader_state() { spare_chain.reset(); }

Package* load_package(const Text& name, bool warn, MissingPackage& missing) {
  return internal_get_package(name, warn, missing);
}

std::vector<std::string> loads_in_progress() {
  std::vector<std::string> names;
  if (!active_chain) return names;
  for (const Load& load : active_chain->loads) {
    if (load.stage == Load::Stage::probing_variant) continue;
    names.push_back(load.package ? load.package->key.str() : load.name.str());
  }
  return names;
}

namespace {

void max_len_foreach(const char* stem, std::size_t& max_len) {
  max_len = std::max(max_len, std::char_traits<char>::length(stem));
}

// One listing line: the key padded to the column width, name, description
// (each as a C string: up to a NUL byte), put together in line.
void packages_foreach(const char* stem, std::size_t width, std::string& line) {
  const Package* package = get_package(stem);
  if (!package) return;
  line.assign(package->key.c_str());
  if (width > package->key.size()) line.append(width - package->key.size(), ' ');
  line.append(package->name->c_str()).append(" - ").append(package->description->c_str());
  line += '\n';
  output_write(line);
}

}  // namespace

void print_package_list() {
  disable_requires();
  disable_requires_private();
  std::size_t max_len = 0;
  package_locations().for_each(
      [&](const char* stem, const char*) { max_len_foreach(stem, max_len); });
  std::size_t width = max_len + 1;
  std::string line;
  package_locations().for_each(
      [&](const char* stem, const char*) { packages_foreach(stem, width, line); });
}

std::string package_key_for_file(std::string_view file_name) {
  std::size_t end = file_name.size() - 3;
  std::size_t slash = file_name.rfind('/', end);
  std::size_t start = slash == std::string_view::npos ? 0 : slash;
  return std::string(file_name.substr(start, end - start));
}

std::string requirement_not_found_message(std::string_view name, std::string_view key) {
  std::string message = "Package '";
  message.append(name).append("', required by '").append(key).append("', not found\n");
  return message;
}

bool tries_uninstalled_variant(std::string_view name) {
  return !switches.disable_uninstalled && !name_ends_in_uninstalled(name);
}

std::string uninstalled_variant_name(std::string_view name) {
  return std::string(name) + "-uninstalled";
}

// A load of the variant reads its file unless that cannot be opened; then it
// gives nothing and the request falls back to the name's own file.
std::optional<IndexedFile> indexed_file_for_name(std::string_view name) {
  if (tries_uninstalled_variant(name)) {
    std::string variant = uninstalled_variant_name(name);
    const char* path = package_locations().lookup(variant);
    if (path && open_package_file(path).descriptor) return IndexedFile{path, std::move(variant)};
  }
  if (const char* path = package_locations().lookup(name)) {
    return IndexedFile{path, std::string(name)};
  }
  return std::nullopt;
}
