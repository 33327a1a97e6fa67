/*
 * Resolves variable names against one process-wide table first and a package's own data second.
 * The lookups that return a view do the searching, and the copying and joining variants are built
 * on them, so precedence is decided in one place.
 */
#include "variables.h"

#include "diagnostics.h"
#include "package.h"
#include "string_table.h"

namespace {

// The global variables: a few, looked up for every reference in every file.
StringTable globals;

}  // namespace

void reset_variables_state() { globals.clear(); }

void define_global_variable(const std::string& name, const std::string& value) {
  // Checked before the insert, so the first value stays in force up to the moment the process
  // ends.
  if (globals.contains(name)) {
    fatal(FatalChannel::verbose_error, "Variable '%s' defined twice globally\n", name.c_str());
  }
  globals.insert(name, value);
  debug_spew("Global variable definition '%s' = '%s'\n", name.c_str(), value.c_str());
}

bool is_global_variable(const std::string& name) { return globals.contains(name); }

const StringTable& global_variables() { return globals; }

std::optional<std::string_view> find_package_var(const Package& package, std::string_view name) {
  if (std::optional<std::string_view> global = globals.lookup_view(name)) return global;
  if (package.variables) {
    if (std::optional<std::string_view> value = package.variables->lookup_view(name)) return value;
  }
  // Reached only when neither table has the name, so a package that defines qxfiledir itself
  // overrides the built-in one.
  if (name == "qxfiledir" && package.qxfiledir) return *package.qxfiledir;
  return std::nullopt;
}

std::optional<std::string> package_get_var(const Package& package, const std::string& name) {
  std::optional<std::string_view> value = find_package_var(package, name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::string packages_get_var(const std::vector<Package*>& packages, const std::string& name) {
  std::string joined;
  for (const Package* package : packages) {
    // A variable that is set but empty still adds its space: values a, empty and b give a, two
    // spaces, b.
    if (auto value = find_package_var(*package, name)) {
      joined += *value;
      joined += ' ';
    }
  }
  if (!joined.empty()) joined.pop_back();
  return joined;
}
