// Variable lookup: the global variables (qx_sysrootdir, qx_top_builddir and
// those of --define-variable), a package's own variables and the built-in
// qxfiledir, in that order of precedence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class StringTable;
struct Package;

// Forgets every global variable.
void reset_variables_state();

// Enters a global variable; a second definition of a name ends the process.
void define_global_variable(const std::string& name, const std::string& value);

// Whether name is a global variable, which hides a package's own.
bool is_global_variable(const std::string& name);

// The global variables.
const StringTable& global_variables();

// The value of name as seen from package: a global variable, else the
// package's own, else (for "qxfiledir") the package file's directory.
std::optional<std::string> package_get_var(const Package& package, const std::string& name);

// The same without a copy: a view of the value, valid while the variable
// and the package stay as they are.
std::optional<std::string_view> find_package_var(const Package& package, std::string_view name);

// The values of name over the packages, joined by single spaces; packages
// that lack the variable contribute nothing.
std::string packages_get_var(const std::vector<Package*>& packages, const std::string& name);
