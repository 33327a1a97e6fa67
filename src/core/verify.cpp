#include "verify.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>

#include "active_target.h"
#include "closure.h"
#include "diagnostics.h"
#include "key_table.h"
#include "load_failure.h"
#include "package.h"
#include "platform.h"
#include "switches.h"
#include "sysroot_paths.h"
#include "version.h"

namespace {

const char* or_null_text(const OptionalText& text) {
  return text ? text->c_str() : "(null)";
}

void raise_conflict(const Package& package, const Requirement& conflict, const Package& candidate,
                    std::string message) {
  LoadFailure failure;
  failure.kind = FailureKind::conflict;
  failure.owner = &package;
  failure.package = package.key;
  failure.constraint = conflict;
  failure.version_found = candidate.version;
  failure.file = package.path;
  failure.field = "Conflicts";
  failure.message = std::move(message);
  raise_load_failure(std::move(failure));
}

void raise_missing_field(const Package& package, const char* field) {
  LoadFailure failure;
  failure.kind = FailureKind::missing_field;
  failure.owner = &package;
  failure.package = package.key;
  failure.file = package.path;
  failure.field = field;
  failure.message = format_message("Package '%s' has no %s: field\n", package.key.c_str(), field);
  raise_load_failure(std::move(failure));
}

// Each missing field is a failure of its own; without an observer the first
// ends the run.
void verify_required_fields(const Package& package) {
  if (package.key.empty()) {
    fatal(FatalChannel::standard_error,
          "Internal quarnix error, package with no key, please file a bug report\n");
  }
  if (!package.name) raise_missing_field(package, "Name");
  if (!package.version) raise_missing_field(package, "Version");
  if (!package.description) raise_missing_field(package, "Description");
}

bool conflicts_with(const Requirement& conflict, const Package& candidate) {
  if (conflict.name != candidate.key) return false;
  if (conflict.comparison == CMP_ANY) return true;
  return candidate.version &&
         version_test(conflict.comparison, candidate.version->c_str(), conflict.version->c_str());
}

// The first package of the closure, in closure order, that one of the
// package's conflicts names, with the first such conflict, ends the process.
template <typename Closure>
void report_first_conflict(const Package& package, const Closure& closure) {
  for (const Package* candidate : closure) {
    for (const Requirement& conflict : package.conflicts) {
      if (auto message = conflict_message(conflict, *candidate)) {
        raise_conflict(package, conflict, *candidate, std::move(*message));
        return;
      }
    }
  }
}

// The directories of the variable, or else of the built-in setting (the
// selected target's, if any).
std::vector<std::string> system_dirs(const char* variable, TargetSetting builtin) {
  std::vector<std::string> dirs;
  const char* value = std::getenv(variable);
  add_env_variable_to_list(dirs, value ? value : builtin_setting(builtin).value_or(""));
  return dirs;
}

// A list of system directories, asked how many of its entries name a
// directory: a short list is scanned, a long one (the environment may name
// thousands) has a table of counts, so that each flag costs one lookup.
class DirList {
 public:
  explicit DirList(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {
    if (dirs_.size() <= kScanned) return;
    for (const std::string& dir : dirs_) ++*counts_.insert(dir, 0).first;
  }
  // The table holds views of the list's strings.
  DirList(const DirList&) = delete;
  DirList& operator=(const DirList&) = delete;

  std::size_t count(std::string_view dir) const {
    if (dirs_.size() > kScanned) return counted(dir);
    std::size_t named = 0;
    for (const std::string& listed : dirs_) named += listed == dir;
    return named;
  }

 private:
  std::size_t counted(std::string_view dir) const {
    const std::size_t* found = counts_.find(dir);
    return found ? *found : 0;
  }

  static constexpr std::size_t kScanned = 8;
  std::vector<std::string> dirs_;
  mutable KeyTable<std::size_t> counts_;
};

// The entries of dirs that the text of a flag of the given kind and prefix
// names.
inline std::size_t dirs_named(const Flag& flag, FlagKind kind, std::string_view prefix,
                              const DirList& dirs) {
  if (flag.kind != kind || !flag.text.starts_with(prefix)) return 0;
  return dirs.count(std::string_view(flag.text).substr(2));
}

// QUARNIX_SYSTEM_INCLUDE_PATH (or the built-in default), then
// C_INCLUDE_PATH, then CPLUS_INCLUDE_PATH.
std::vector<std::string> system_include_dirs() {
  std::vector<std::string> dirs =
      system_dirs("QUARNIX_SYSTEM_INCLUDE_PATH", TargetSetting::system_include_path);
  if (const char* c_path = std::getenv("C_INCLUDE_PATH")) add_env_variable_to_list(dirs, c_path);
  if (const char* cxx_path = std::getenv("CPLUS_INCLUDE_PATH")) {
    add_env_variable_to_list(dirs, cxx_path);
  }
  return dirs;
}

// The system directories and whether their flags stay, as the environment
// gives them. The environment does not change while the tool runs, so it is
// read at the first verification (after a reset) and kept.
struct SystemDirs {
  SystemDirs(std::vector<std::string> include, std::vector<std::string> library, bool cflags,
             bool libs)
      : include_dirs(std::move(include)),
        library_dirs(std::move(library)),
        allow_cflags(cflags),
        allow_libs(libs) {}

  DirList include_dirs;
  DirList library_dirs;
  bool allow_cflags;
  bool allow_libs;
};

std::optional<SystemDirs> system_dirs_read;

// Kept out of line: every verification but the first only asks for them.
[[gnu::noinline]] void load_system_dirs() {
  system_dirs_read.emplace(
      system_include_dirs(),
      system_dirs("QUARNIX_SYSTEM_LIBRARY_PATH", TargetSetting::system_library_path),
      env_is_set("QUARNIX_ALLOW_SYSTEM_CFLAGS"), env_is_set("QUARNIX_ALLOW_SYSTEM_LIBS"));
}

const SystemDirs& read_system_dirs() {
  if (!system_dirs_read) [[unlikely]] load_system_dirs();
  return *system_dirs_read;
}

// Whether an -I flag names a system include directory and is to go. The
// trace has a line for each entry of the list that names it, as many as
// are met before the flag goes.
bool drop_system_include(const Package& package, const Flag& flag, const SystemDirs& system) {
  std::size_t named = dirs_named(flag, CFLAGS_I, "-I", system.include_dirs);
  if (named == 0) return false;
  if (!system.allow_cflags) named = 1;
  if (!want_debug_spew) return !system.allow_cflags;
  for (std::size_t i = 0; i < named; ++i) {
    debug_spew("Package %s has %s in Cflags\n", package.key.c_str(), flag.text.c_str());
  }
  if (system.allow_cflags) return false;
  debug_spew("Removing %s from cflags for %s\n", flag.text.c_str(), package.key.c_str());
  return true;
}

// Whether an -L flag names a system library directory and is to go.
bool drop_system_library(const Package& package, const Flag& flag, const SystemDirs& system) {
  std::size_t named = dirs_named(flag, LIBS_L, "-L", system.library_dirs);
  if (named == 0) return false;
  if (!system.allow_libs) named = 1;
  if (!want_debug_spew) return !system.allow_libs;
  // The directory is the flag's text after "-L".
  const char* dir = flag.text.c_str() + 2;
  for (std::size_t i = 0; i < named; ++i) {
    debug_spew("Package %s has -L %s in Libs\n", package.key.c_str(), dir);
  }
  if (system.allow_libs) return false;
  debug_spew("Removing -L %s from libs for %s\n", dir, package.key.c_str());
  return true;
}

// Asks drop about every flag in order and moves those it names to dropped,
// keeping the order of the others.
template <typename Drop>
void remove_flags(ArenaList<Flag>& flags, ArenaList<Flag>& dropped, Drop drop) {
  auto kept = flags.begin();
  for (auto flag = flags.begin(); flag != flags.end(); ++flag) {
    if (drop(*flag)) {
      dropped.push_back(*flag);
      continue;
    }
    if (kept != flag) *kept = *flag;
    ++kept;
  }
  flags.erase(kept, flags.end());
}

void strip_system_flags(Package& package) {
  const SystemDirs& system = read_system_dirs();
  remove_flags(package.cflags, package.dropped_flags,
               [&](const Flag& flag) { return drop_system_include(package, flag, system); });
  remove_flags(package.libs, package.dropped_flags,
               [&](const Flag& flag) { return drop_system_library(package, flag, system); });
}

}  // namespace

bool is_removed_system_flag(const Flag& flag) {
  const SystemDirs& system = read_system_dirs();
  if (flag.kind == CFLAGS_I) {
    return !system.allow_cflags && dirs_named(flag, CFLAGS_I, "-I", system.include_dirs) > 0;
  }
  return !system.allow_libs && dirs_named(flag, LIBS_L, "-L", system.library_dirs) > 0;
}

// A package met again inside a requirement cycle may not be verified yet and
// may lack a version; its own verification reports that.
bool version_fits(const Package& required, const Requirement& wanted) {
  Comparison comparison = wanted.comparison;
  if (comparison == CMP_ANY || !required.version) return true;
  // Most requirements name the very version found.
  if (*required.version == wanted.version->view()) {
    return comparison == CMP_EQ || comparison == CMP_GE || comparison == CMP_LE;
  }
  return version_test(comparison, required.version->c_str(), wanted.version->c_str());
}

std::optional<std::string> version_mismatch_message(const Package& package, const Package& required,
                                                    const Requirement& wanted) {
  if (version_fits(required, wanted)) return std::nullopt;
  std::string hint;
  if (required.url) {
    hint = std::string("You may find new versions of ") + or_null_text(required.name) + " at " +
           required.url->c_str() + "\n";
  }
  return format_message("Package '%s' requires '%s %s %s' but version of %s is %s\n%s",
                        package.key.c_str(), required.key.c_str(),
                        comparison_to_str(wanted.comparison), wanted.version->c_str(),
                        required.key.c_str(), required.version->c_str(), hint.c_str());
}

std::optional<std::string> conflict_message(const Requirement& conflict, const Package& candidate) {
  if (!conflicts_with(conflict, candidate)) return std::nullopt;
  return format_message("Version %s of %s creates a conflict.\n(%s %s %s conflicts with %s %s)\n",
                        or_null_text(candidate.version), candidate.key.c_str(),
                        conflict.name.c_str(), comparison_to_str(conflict.comparison),
                        conflict.version ? conflict.version->c_str() : "(any)",
                        conflict.owner->key.c_str(), or_null_text(conflict.owner->version));
}

void add_env_variable_to_list(std::vector<std::string>& list, const std::string& text) {
  for (std::string& field : split_fields(text, ":")) list.push_back(std::move(field));
}

void check_requirement_versions(const Package& package) {
  for_each_version_mismatch(
      package, [&](const Requirement& entry, const Package& required, const std::string& message) {
        LoadFailure failure;
        failure.kind = FailureKind::version_mismatch;
        failure.owner = &package;
        failure.about_requirement = true;
        failure.package = required.key;
        failure.constraint = entry;
        failure.version_found = required.version;
        failure.file = package.path;
        failure.field = package.is_public_requirement(entry) ? "Requires" : "Requires.private";
        failure.message = message;
        raise_load_failure(std::move(failure));
      });
}

// Whether a package conflicts depends on the package alone, so the first
// occurrence of each package in the closure decides. Under --debug the walk
// over every path writes a line for each requirement that leads back to its
// chain: those lines are written, but nothing else of that walk is needed.
void check_conflicts(Package& package) {
  spew_requires_chain_skips(package);
  if (package.conflicts.empty()) return;
  report_first_conflict(package, closure_each_package_once(package, true));
}

void check_conflicts_literal(Package& package) {
  std::deque<Package*> closure;
  recursive_fill_list(&package, true, closure);
  report_first_conflict(package, closure);
}

namespace {

// In the paths mode the sysroot goes into the package's own flags, after
// the system directories (named as the target sees them) are gone.
void put_sysroot_in_path_flags(Package& package) {
  if (switches.sysroot_mode != SysrootMode::paths || !switches.qxsysrootdir) return;
  if (put_sysroot_in_package_paths(package, *switches.qxsysrootdir)) {
    debug_spew("Putting sysroot '%s' in front of the path flags of %s\n",
               switches.qxsysrootdir->c_str(), package.key.c_str());
  }
}

}  // namespace

void reset_verify_state() { system_dirs_read.reset(); }

void verify_package(Package& package) {
  verify_required_fields(package);
  check_requirement_versions(package);
  check_conflicts(package);
  strip_system_flags(package);
  put_sysroot_in_path_flags(package);
}
