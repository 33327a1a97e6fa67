// quarnix-lint's checks of a target file (FILE.target): what stops the tool
// on it (with the line), unknown keywords, ignored lines and unused
// variables as in a package file, an unknown sysroot mode, directories that
// do not exist, and a file name the tool would never look up.
#pragma once

#include <string>

#include "line_checks.h"

// Whether the argument names a target file to check rather than a package.
bool names_target_file(const std::string& argument);

// Every finding of the target file at path.
void check_target_file(const std::string& path, FindingList& out);
