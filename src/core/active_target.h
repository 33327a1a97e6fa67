// The target of this run, when one is selected: chosen at start-up (by an
// option or the program's name) before the environment is read, and
// read-only afterwards. Without one every setting is the build machine's,
// exactly as in a tool that knows no targets.
#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

#include "target.h"

struct ActiveTarget {
  Target target;        // its name, its file and what the file gives
  TargetConfig config;  // every setting decided by the precedence table
};

// The selected target; null when the run is for the build machine.
const ActiveTarget* active_target();

// Selects the target name asks for, reading its file. A name that names no
// target ends the process with status 1 and a message on standard error;
// so does an error in the target file, whose message is printed whatever
// the error-printing policy (it is not settled yet).
void select_target(std::string_view name);

// Selects the target the command line asks for, before it is parsed: the
// last --target over entries (early_option.h), else the one the program's
// name argv[0] gives ("TRIPLET-" in front of tool), else none.
void select_target_from_command_line(int argc, char** argv, const GOptionEntry* entries,
                                     std::string_view tool);

// Forgets the selected target.
void reset_active_target();

// What a setting is when its environment variable is unset: the target's
// (its file's, else the target's default) or the build machine's built-in
// value. Absent for the sysroot of a run without one.
std::optional<std::string> builtin_setting(TargetSetting setting);

// The value a setting has in this run: its environment variable when set,
// else builtin_setting.
std::optional<std::string> effective_setting(TargetSetting setting);

// The sysroot mode of this run. An unknown QUARNIX_SYSROOT_MODE ends the
// process with status 1 and a message on standard error.
SysrootMode effective_sysroot_mode();

// Writes the target and where each setting came from to the debug trace.
void spew_active_target();
