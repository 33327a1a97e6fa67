// Value substitution: "$$" is a dollar, "${name}" the value of a variable as
// seen from the package being read. Inserted values are not scanned again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Package;

// The text trimmed, with its dollar sequences replaced. An undefined
// variable ends the process with a message naming it and the file.
std::string trim_and_sub(const Package& package, std::string_view text, const std::string& path);

// The names of the ${name} references of text, in order, exactly as
// trim_and_sub would look them up ("$${x}" is no reference).
std::vector<std::string> variable_references(std::string_view text);
