// The loading switches: which optional fields of a package file are read.
// The package loader hands their current values to the parser for every file.
#pragma once

#include <optional>
#include <string>

#include "target.h"

extern bool ignore_requires;          // skip Requires lines (initially false)
extern bool ignore_private_libs;      // skip Libs.private lines (initially true)
extern bool ignore_requires_private;  // skip Requires.private lines (initially true)

// When set, a package's "-uninstalled" variant is not preferred.
extern bool disable_uninstalled;

// The sysroot put in front of -I and -L directories; present whenever
// QUARNIX_SYSROOT_DIR is set, even to an empty text.
extern std::optional<std::string> qxsysrootdir;

// Which flags take the sysroot: classic (every -I and -L directory, when the
// flags are printed) unless QUARNIX_SYSROOT_MODE or the target says paths.
extern SysrootMode sysroot_mode;

// Puts every switch back to its start value.
void reset_switches_state();

void enable_private_libs();
void disable_private_libs();
void enable_requires();
void disable_requires();
void enable_requires_private();
void disable_requires_private();
