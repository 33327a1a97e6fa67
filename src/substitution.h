// Value substitution: "$$" is a dollar, "${name}" the value of a variable as
// seen from the package being read. Inserted values are not scanned again.
#pragma once

#include <string>
#include <string_view>

struct Package;

// The text trimmed, with its dollar sequences replaced. An undefined
// variable ends the process with a message naming it and the file.
std::string trim_and_sub(const Package& package, std::string_view text, const std::string& path);
