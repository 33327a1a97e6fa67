// The package loader keeps its chain of loads on an explicit stack. Here it
// runs side by side with the plain recursive loader it replaces, over many
// random sets of package files: requirement cycles, uninstalled variants
// (preferred or not, with their own requirements), missing packages and
// requirements, packages named by file, failed verifications. Both must give
// the same trace (under debug) and messages in the same order, the same fatal message, the
// same packages returned and the same cache, package by package: key,
// position, the requirement lists and the lookup by name.
//
// Files named by their file name have no requirements here: a file that
// leads back to itself by file name never ended with the plain loader.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagnostics.h"
#include "fixtures.h"
#include "loader.h"
#include "numbered.h"
#include "package.h"
#include "package_file.h"
#include "process_state.h"
#include "registry.h"
#include "requirement_entries.h"
#include "search_path.h"
#include "switches.h"
#include "verify.h"

namespace {

// ---------------------------------------------------------------------------
// The plain recursive loader, as the tool had it.

namespace plain {

Package* internal_get_package(const std::string& name, bool warn);
Package* internal_get_package(const Text& name, bool warn) {
  return internal_get_package(name.str(), warn);
}

std::string key_from_file_name(const std::string& file_name) {
  std::size_t end = file_name.size() - 3;
  std::size_t slash = file_name.rfind('/', end);
  std::size_t start = slash == std::string::npos ? 0 : slash;
  return file_name.substr(start, end - start);
}

Package* load_requirement(Package& package, const Requirement& entry, bool warn) {
  Package* required = internal_get_package(entry.name, warn);
  if (!required) {
    fatal(FatalChannel::verbose_error, "Package '%s', required by '%s', not found\n",
          entry.name.c_str(), package.key.c_str());
  }
  return required;
}

void load_requirements(Package& package, bool warn) {
  for (const Requirement& entry : package.requires_specs) {
    debug_spew("Searching for '%s' requirement '%s'\n", package.key.c_str(), entry.name.c_str());
    package.requires_.push_back(load_requirement(package, entry, warn));
  }
  std::vector<Package*> private_packages;
  for (const Requirement& entry : package.requires_private_specs) {
    debug_spew("Searching for '%s' private requirement '%s'\n", package.key.c_str(),
               entry.name.c_str());
    private_packages.push_back(load_requirement(package, entry, warn));
  }
  private_packages.insert(private_packages.end(), package.requires_.begin(),
                          package.requires_.end());
  package.requires_private = std::move(private_packages);
}

std::optional<std::string> locate(const std::string& name, bool warn, Package*& preferred) {
  if (!switches.disable_uninstalled && !name_ends_in_uninstalled(name)) {
    preferred = internal_get_package(name + "-uninstalled", false);
    if (preferred) {
      debug_spew("Preferring uninstalled version of package '%s'\n", name.c_str());
      return std::nullopt;
    }
  }
  if (const char* path = package_locations().lookup(name)) return std::string(path);
  if (warn) {
    verbose_error(
        "Package %s was not found in the quarnix search path.\n"
        "Perhaps you should add the directory containing `%s.qx'\n"
        "to the QUARNIX_PATH environment variable\n",
        name.c_str(), name.c_str());
  }
  return std::nullopt;
}

Package* read_package(const std::string& name, const std::string& path, bool is_file_name,
                      bool warn) {
  debug_spew("Reading '%s' from file '%s'\n", name.c_str(), path.c_str());
  std::unique_ptr<Package> parsed = parse_package_file(path, switches.loading);
  if (!parsed) {
    debug_spew("Failed to parse '%s'\n", path.c_str());
    return nullptr;
  }
  parsed->uninstalled = path.find("uninstalled.qx") != std::string::npos;
  parsed->key = is_file_name ? key_from_file_name(name) : name;
  parsed->path_position = package_path_position(parsed->key);
  debug_spew("Path position of '%s' is %d\n", parsed->key.c_str(), parsed->path_position);
  debug_spew("Adding '%s' to list of known packages\n", parsed->key.c_str());
  Package* package = cache_package(std::move(parsed));
  load_requirements(*package, warn);
  verify_package(*package);
  return package;
}

Package* internal_get_package(const std::string& name, bool warn) {
  if (Package* cached = find_loaded_package(name)) return cached;
  debug_spew("Looking for package '%s'\n", name.c_str());
  if (ends_in_dotqx(name)) {
    debug_spew("Considering '%s' to be a filename rather than a package name\n", name.c_str());
    return read_package(name, name, true, warn);
  }
  Package* preferred = nullptr;
  std::optional<std::string> path = locate(name, warn, preferred);
  if (preferred) return preferred;
  return path ? read_package(name, *path, false, warn) : nullptr;
}

}  // namespace plain

// ---------------------------------------------------------------------------
// Random package sets.

struct Scenario {
  std::map<std::string, std::string> files;            // relative path -> content
  std::vector<std::string> search_dirs;                // relative to the scratch directory
  std::vector<std::pair<std::string, bool>> requests;  // name ("{D}" for the directory), warn
  bool disable_uninstalled = false;
  std::vector<std::string> names;  // every name and key worth looking up in the cache
};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  Scenario next() {
    Scenario s;
    int count = pick(1, 7);
    int file_count = pick(0, 2);
    s.search_dirs = {"a", "b"};
    s.disable_uninstalled = chance(4);
    for (int i = 0; i < file_count; ++i) {
      std::string name = numbered("f", i);
      s.files["files/" + name + ".qx"] = package(numbered("F", i), "", "");
      s.names.push_back("/" + name);
    }
    for (int i = 0; i < count; ++i) {
      std::string name = numbered("p", i);
      std::string dir = chance(2) ? "a/" : "b/";
      s.files[dir + name + ".qx"] =
          package(name, requirements(count, file_count), conflicts(count));
      if (chance(4)) {
        s.files[dir + name + "-uninstalled.qx"] =
            package(name + " dev", requirements(count, file_count), "");
        s.names.push_back(name + "-uninstalled");
      }
      s.names.push_back(name);
    }
    s.names.push_back("gone");
    int request_count = pick(1, 3);
    for (int i = 0; i < request_count; ++i) {
      std::string name = any_name(count, file_count);
      if (chance(8)) name = numbered("p", pick(0, count - 1)) + "-uninstalled";
      s.requests.emplace_back(name, !chance(3));
    }
    return s;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int one_in) { return pick(1, one_in) == 1; }

  std::string any_name(int count, int file_count) {
    if (file_count > 0 && chance(5))
      return numbered("{D}/files/f", pick(0, file_count - 1)) + ".qx";
    if (chance(12)) return "gone";
    return numbered("p", pick(0, count - 1));
  }

  std::string constraint() {
    switch (pick(0, 5)) {
      case 0: return " >= 1.5";
      case 1: return " < 2";
      default: return "";
    }
  }

  std::string list(int count, int file_count) {
    std::string text;
    int entries = pick(0, 3);
    for (int i = 0; i < entries; ++i)
      text += (i ? ", " : "") + any_name(count, file_count) + constraint();
    return text;
  }

  std::string requirements(int count, int file_count) {
    std::string text;
    if (chance(2)) text += "Requires: " + list(count, file_count) + "\n";
    if (chance(3)) text += "Requires.private: " + list(count, file_count) + "\n";
    return text;
  }

  std::string conflicts(int count) {
    if (!chance(10)) return "";
    return "Conflicts: p" + std::to_string(pick(0, count - 1)) + constraint() + "\n";
  }

  std::string package(const std::string& name, const std::string& requirements,
                      const std::string& conflicts) {
    std::string text = "Name: " + name + "\nDescription: about " + name + "\n";
    if (!chance(15)) text += chance(2) ? "Version: 1.0\n" : "Version: 2.0\n";
    return text + requirements + conflicts + "Cflags: -D" + name.substr(0, name.find(' ')) + "\n";
  }

  std::mt19937 random_;
};

// Describes packages by the order in which a walk from the results and the
// cache first meets them, so that two runs compare object for object.
class Describer {
 public:
  std::string id(const Package* package) {
    if (!package) return "none";
    auto [it, added] = ids_.emplace(package, ids_.size());
    if (added) pending_.push_back(package);
    return numbered("#", static_cast<long long>(it->second));
  }

  std::string describe_pending() {
    std::string text;
    while (!pending_.empty()) {
      const Package* package = pending_.front();
      pending_.erase(pending_.begin());
      text += id(package) + " key=" + package->key +
              " pos=" + std::to_string(package->path_position) +
              (package->uninstalled ? " uninstalled" : "") + " requires:";
      for (const Package* required : package->requires_) text.append(" ").append(id(required));
      text += " private:";
      for (const Package* required : package->requires_private) {
        text.append(" ").append(id(required));
      }
      RequirementEntries entries(*package);
      text += " entries:";
      for (const Package* required : package->requires_private) {
        const Requirement* entry = entries.find(required->key);
        if (!entry) continue;
        text += " " + entry->name + "/" + std::to_string(entry->comparison) + "/" +
                entry->version.value_or("-");
      }
      text += "\n";
    }
    return text;
  }

 private:
  std::unordered_map<const Package*, std::size_t> ids_;
  std::vector<const Package*> pending_;
};

using Loader = Package* (*)(const std::string& name, bool warn);

Package* stack_loader(const std::string& name, bool warn) {
  return warn ? get_package(name) : get_package_quiet(name);
}

// Runs the requests of the scenario with one loader; everything observable.
// Without the trace of debug the loader may skip searches that cannot find
// anything.
std::string run_with(Loader load, const Scenario& s, const TempDir& dir, bool debug) {
  reset_process_state();
  for (const std::string& search_dir : s.search_dirs) add_search_dir(dir / search_dir);
  want_debug_spew = debug;
  want_verbose_errors = TRUE;
  enable_requires();
  enable_requires_private();
  switches.disable_uninstalled = s.disable_uninstalled;
  std::string result;
  Describer describer;
  testing::internal::CaptureStderr();
  package_init();
  {
    ScopedFatalThrow scope;
    try {
      for (const auto& [name, warn] : s.requests) {
        result +=
            "request " + name + " -> " + describer.id(load(in_dir(name, dir.path()), warn)) + "\n";
      }
    } catch (const FatalError& error) {
      result += std::string("fatal: ") + error.what();
    }
  }
  std::string trace = testing::internal::GetCapturedStderr();
  for (const std::string& name : s.names) {
    result += "cached " + name + " -> " + describer.id(find_loaded_package(name)) + "\n";
  }
  result += describer.describe_pending();
  reset_process_state();
  return trace + "----\n" + result;
}

TEST(LoaderDifferential, SameTraceResultsAndCacheAsThePlainLoader) {
  Generator generator(20240611);
  int fatal_runs = 0;
  for (int round = 0; round < 400; ++round) {
    Scenario s = generator.next();
    TempDir dir;
    for (const auto& [path, content] : s.files) dir.write(path, in_dir(content, dir.path()));
    for (bool debug : {true, false}) {
      std::string expected = run_with(plain::internal_get_package, s, dir, debug);
      std::string actual = run_with(stack_loader, s, dir, debug);
      if (debug && expected.find("fatal: ") != std::string::npos) ++fatal_runs;
      ASSERT_EQ(actual, expected) << "round " << round << (debug ? " with" : " without")
                                  << " the trace";
    }
  }
  // The random sets reach the fatal paths as well as the normal ones.
  EXPECT_GT(fatal_runs, 20);
  EXPECT_LT(fatal_runs, 380);
}

}  // namespace
