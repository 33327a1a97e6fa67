/*
 * Resolves a variable name for a package: global definitions come first, then the package's own
 * variables, then the built-in qxfiledir. Both public getters go through find_package_var, so they
 * share this precedence, and they return copies where it returns a view.
 */
#include "variables.h"

#include <unordered_map>

#include "diagnostics.h"
#include "package.h"

namespace {

// Hashes any text, so that a lookup need not build a std::string key.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> globals;

}  // namespace

void reset_variables_state() { globals.clear(); }

void define_global_variable(const std::string& name, const std::string& value) {
  if (globals.contains(name)) {
    fatal(FatalChannel::verbose_error, "Variable '%s' defined twice globally\n", name.c_str());
  }
  globals.emplace(name, value);
  debug_spew("Global variable definition '%s' = '%s'\n", name.c_str(), value.c_str());
}

// The view points into globals or the package, so it is valid only until that value is changed or
// removed.
std::optional<std::string_view> find_package_var(const Package& package, std::string_view name) {
  if (auto global = globals.find(name); global != globals.end()) return global->second;
  if (package.variables) {
    if (const char* value = package.variables->lookup(name)) return value;
  }
  // Reached only when neither a global nor the package itself defines the name, so either one
  // overrides the built-in value.
  if (name == "qxfiledir" && package.qxfiledir) return *package.qxfiledir;
  return std::nullopt;
}

std::optional<std::string> package_get_var(const Package& package, const std::string& name) {
  std::optional<std::string_view> value = find_package_var(package, name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

// Joins the values in list order with single spaces, skipping packages that lack the variable. A
// defined but empty value still adds its space: "a" and "" give "a ", as only the last space is
// removed.
std::string packages_get_var(const std::vector<Package*>& packages, const std::string& name) {
  std::string joined;
  for (const Package* package : packages) {
    if (auto value = find_package_var(*package, name)) {
      joined += *value;
      joined += ' ';
    }
  }
  if (!joined.empty()) joined.pop_back();
  return joined;
}
