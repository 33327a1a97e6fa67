/*
 * Turns a package name or a .qx file name into a loaded Package together with what it requires. A
 * request is answered from the loaded packages if possible, otherwise from the search path, and a
 * file found there is parsed, cached, given its requirements by recursion and verified, in that
 * order. The two public getters differ only in whether a failed search is reported. The listing
 * loads packages through the same route, with the requirement fields switched off.
 */
#include "loader.h"

#include <cstdio>

#include "diagnostics.h"
#include "package.h"
#include "package_file.h"
#include "registry.h"
#include "switches.h"
#include "verify.h"

namespace {

Package* internal_get_package(const std::string& name, bool warn);

// A missing requirement is fatal even when warn is false; warn only decides whether the failed
// search is reported before that. The pointer recorded by name refers to the entry inside the
// package's own list, so that list must not be changed afterwards.
Package* load_requirement(Package& package, const Requirement& entry, bool warn) {
  Package* required = internal_get_package(entry.name, warn);
  if (!required) {
    fatal(FatalChannel::verbose_error, "%s",
          requirement_not_found_message(entry.name, package.key).c_str());
  }
  package.requirements_by_name[entry.name] = &entry;
  return required;
}

// Loads the requirements depth first, public ones before private ones.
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
  // The public requirements are appended, so requires_private alone covers both kinds: private a
  // with public b and c gives a, b, c.
  private_packages.insert(private_packages.end(), package.requires_.begin(),
                          package.requires_.end());
  package.requires_private = std::move(private_packages);
}

// The path of the package file for a package name, preferring its
// uninstalled variant; sets preferred when that variant was loaded instead.
std::optional<std::string> locate(const std::string& name, bool warn, Package*& preferred) {
  // The suffix test ends the recursion: foo tries foo-uninstalled, which does not try a further
  // variant of itself. The attempt is quiet because having no such variant is normal.
  if (!disable_uninstalled && !name_ends_in_uninstalled(name)) {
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
  std::unique_ptr<Package> parsed =
      parse_package_file(path, {ignore_requires, ignore_private_libs, ignore_requires_private});
  if (!parsed) {
    debug_spew("Failed to parse '%s'\n", path.c_str());
    return nullptr;
  }
  parsed->uninstalled = path.find("uninstalled.qx") != std::string::npos;
  parsed->key = is_file_name ? package_key_for_file(name) : name;
  parsed->path_position = package_path_position(parsed->key);
  debug_spew("Path position of '%s' is %d\n", parsed->key.c_str(), parsed->path_position);
  debug_spew("Adding '%s' to list of known packages\n", parsed->key.c_str());
  // Cached before its requirements are loaded, so that when a requires b and b requires a, the
  // second request for a finds this package instead of reading the file again without end.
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
  // Tested before the path, because locate also returns no path when it has set preferred.
  if (preferred) return preferred;
  return path ? read_package(name, *path, false, warn) : nullptr;
}

}  // namespace

std::string package_key_for_file(const std::string& file_name) {
  // The name must end in ".qx", the 3 characters cut off here: "foo.qx" gives "foo".
  std::size_t end = file_name.size() - 3;
  std::size_t slash = file_name.rfind('/', end);
  std::size_t start = slash == std::string::npos ? 0 : slash;
  return file_name.substr(start, end - start);
}

std::string requirement_not_found_message(const std::string& name, const std::string& key) {
  return "Package '" + name + "', required by '" + key + "', not found\n";
}

Package* get_package(const std::string& name) { return internal_get_package(name, true); }

Package* get_package_quiet(const std::string& name) { return internal_get_package(name, false); }

namespace {

void max_len_foreach(const char* stem, std::size_t& max_len) {
  max_len = std::max(max_len, std::char_traits<char>::length(stem));
}

// One listing line: the key padded to the column width, name, description.
void packages_foreach(const char* stem, std::size_t width) {
  const Package* package = get_package(stem);
  if (!package) return;
  // The comparison keeps the unsigned subtraction from wrapping when a key is longer than the
  // column. With width 8, the key "foo" gets 5 spaces.
  std::size_t padding = width > package->key.size() ? width - package->key.size() : 0;
  printf("%s%s%s - %s\n", package->key.c_str(), std::string(padding, ' ').c_str(),
         package->name->c_str(), package->description->c_str());
}

}  // namespace

// The switches are set before anything is loaded, so a package whose requirement is missing is
// still listed instead of ending the run. The index is walked twice because the column width must
// be known before the first row is printed.
void print_package_list() {
  ignore_requires = true;
  ignore_requires_private = true;
  std::size_t max_len = 0;
  package_locations().for_each(
      [&](const char* stem, const char*) { max_len_foreach(stem, max_len); });
  std::size_t width = max_len + 1;
  package_locations().for_each(
      [&](const char* stem, const char*) { packages_foreach(stem, width); });
}
