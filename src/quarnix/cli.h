// The command line: the option table, its two callbacks, the front-end
// switches they set, and the start-up phase that reads the environment,
// settles every switch and answers --version and --atleast-quarnix-version.
#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>

// Front-end switches, settled by start_up and read-only afterwards.
extern gboolean want_silence_errors;
extern gboolean want_short_errors;
extern gboolean want_static_lib_list;
extern int output_opt_set;
extern std::uint8_t pkg_flags;  // FlagKind bits of the flags options given
extern int want_my_version;
extern int want_version;
extern std::optional<std::string> variable_name;
extern int want_exists;
extern int version_opt_set;
extern std::optional<std::string> required_atleast_version;
extern std::optional<std::string> required_exact_version;
extern std::optional<std::string> required_max_version;
extern int want_variable_list;
extern int want_uninstalled;
extern int want_list;
extern int want_provides;
extern int want_requires;
extern int want_requires_private;
extern std::optional<std::string> required_quarnix_version;

// The 28 options, in --help order, followed by GLib's all-zero terminator.
extern const GOptionEntry options_table[];

// The options --help does not show, additions to the classic command line:
// --target=TRIPLET. Followed by GLib's all-zero terminator.
extern const GOptionEntry hidden_options_table[];

// Puts every front-end switch back to its start value.
void reset_cli_state();

// Everything a run of quarnix changes, back to its start value: the core's
// process-wide state and the command line's switches. For harnesses that run
// the start-up and queries more than once in one process.
void reset_quarnix_state();

// GLib option callbacks. option_name is the long name with its "--".
gboolean output_opt_cb(const gchar* option_name, const gchar* value, gpointer data,
                       GError** error) noexcept;
gboolean define_variable_cb(const gchar* option_name, const gchar* value, gpointer data,
                            GError** error) noexcept;

// What start_up leaves for the query run.
struct StartUp {
  std::optional<int> exit_status;  // set when the run is already answered
  std::string package_args;        // remaining arguments, joined and stripped
};

// Runs the start-up phase over the process's environment and arguments.
StartUp start_up(int argc, char** argv);
