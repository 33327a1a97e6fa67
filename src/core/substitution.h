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

// The same into result, replacing what it held (text must not point into
// it); for a value that is used and dropped, result keeps its storage for
// the next one.
void trim_and_sub_into(const Package& package, std::string_view text, const std::string& path,
                       std::string& result);

// The names of the ${name} references of text, in order, exactly as
// trim_and_sub would look them up ("$${x}" is no reference).
std::vector<std::string> variable_references(std::string_view text);
