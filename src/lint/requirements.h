// quarnix-lint's checks of a package's requirements: each is loaded through
// the registry as quarnix loads it, so that a requirement that cannot be
// found, a required file that quarnix cannot load, an unmet version and a
// conflict in the closure are reported at the line of the package's own
// Requires, Requires.private or Conflicts field; requirement cycles that
// lead back to the package (found for many files at once, cycles.h) and
// packages required twice are warnings.
#pragma once

#include <string>
#include <vector>

#include "cycles.h"
#include "line_checks.h"
#include "reader.h"
#include "package.h"

// package is cached under its key already, as the loader caches a package
// before its requirements; path is its file. Fills the package's
// requirement lists with the packages that loaded, and records the package
// with cycles, whose report puts its cycle findings in their place in out.
void check_requirements(const std::vector<ReadLine>& lines, Package& package,
                        const std::string& path, RequirementCycles& cycles, FindingList& out);
