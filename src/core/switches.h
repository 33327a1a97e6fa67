// The process-wide switches of loading and flag assembly, each with its
// start value written once, here. The front end settles them at start-up;
// the package loader hands the parse switches to the parser for every file,
// so a change affects only the files parsed afterwards.
#pragma once

#include <optional>
#include <string>

#include "target.h"

// Which optional fields of a package file are read, and what is kept.
struct ParseSwitches {
  bool ignore_requires = false;         // Requires lines are skipped silently
  bool ignore_private_libs = true;      // Libs.private counts as an unknown keyword
  bool ignore_requires_private = true;  // Requires.private lines are skipped silently
  // A file's variables serve its own values only and are dropped once it is
  // read, for a run that prints no package's variables.
  bool drop_variables = false;
  // The flag fields are read and checked but no flags are kept, for a run
  // that prints no flags and traces nothing.
  bool drop_flags = false;
};

struct Switches {
  ParseSwitches loading;
  // When set, a package's "-uninstalled" variant is not preferred.
  bool disable_uninstalled = false;
  // The sysroot put in front of -I and -L directories; present whenever
  // QUARNIX_SYSROOT_DIR is set, even to an empty text.
  std::optional<std::string> qxsysrootdir;
  // Which flags take the sysroot: classic (every -I and -L directory, when
  // the flags are printed) unless QUARNIX_SYSROOT_MODE or the target says
  // paths.
  SysrootMode sysroot_mode = SysrootMode::classic;
};

extern Switches switches;

// Puts every switch back to its start value.
void reset_switches_state();

// Set one loading switch each.
void enable_private_libs();
void disable_private_libs();
void enable_requires();
void disable_requires();
void enable_requires_private();
void disable_requires_private();
void drop_variables_after_reading();
void drop_flags_after_checking();
