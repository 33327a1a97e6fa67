// One long option read before GLib parses the command line, for a setting
// that start-up needs before the options are parsed (--target decides the
// search path, which exists before --define-variable runs).
#pragma once

#include <glib.h>

#include <optional>
#include <string>

// The value of the last "--NAME=VALUE" or "--NAME VALUE" among argv[1..],
// read the way GLib will read the command line over entries: the argument
// of an option that takes one is skipped, and nothing after "--" counts.
// Nothing when the option is not given (also when it is given without a
// value at the end, which GLib then reports).
std::optional<std::string> find_early_option(int argc, char** argv, const GOptionEntry* entries,
                                             const char* name);
