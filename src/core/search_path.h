// The list of directories searched for package files, in the order they were
// added, and the built-in default path.
#pragma once

#include <string>
#include <vector>

// The search directories, first to last. Read once, by the directory scan.
const std::vector<std::string>& search_dirs();

// The built-in default search path (of the selected target, if any); empty
// until init_qx_path runs.
extern std::string quarnix_qx_path;

// Sets quarnix_qx_path to the default search path: the one fixed at build
// time, or the selected target's.
void init_qx_path();

// Empties the search directories and the default path.
void reset_search_path_state();

// Appends one directory.
void add_search_dir(const std::string& dir);

// Splits path at every separator and adds each field in order, empty fields
// included; an empty path adds nothing.
void add_search_dirs(const std::string& path, const std::string& separator);
