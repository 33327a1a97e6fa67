// The command line: the option table, its two callbacks, the front-end
// switches they set, and the start-up phase that reads the environment,
// settles every switch and answers --version and --atleast-quarnix-version.
#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>

// The front-end switches, each with its start value. GLib and the option
// callbacks set them while the command line is parsed, start_up settles
// them, and they are read-only afterwards. The option table holds the
// addresses of some, so the one instance, cli, never moves: a reset assigns
// it afresh.
struct CommandLineSwitches {
  gboolean want_silence_errors = FALSE;
  gboolean want_short_errors = FALSE;
  gboolean want_static_lib_list = FALSE;
  int output_opt_set = 0;
  std::uint8_t pkg_flags = 0;  // FlagKind bits of the flags options given
  int want_my_version = 0;
  int want_version = 0;
  std::optional<std::string> variable_name;
  int want_exists = 0;
  int version_opt_set = 0;
  std::optional<std::string> required_atleast_version;
  std::optional<std::string> required_exact_version;
  std::optional<std::string> required_max_version;
  int want_variable_list = 0;
  int want_uninstalled = 0;
  int want_list = 0;
  int want_provides = 0;
  int want_requires = 0;
  int want_requires_private = 0;
  std::optional<std::string> required_quarnix_version;
  int want_json = 0;                // --json: everything in one document
  unsigned json_members = 0;        // JsonMember bits of --json-members; 0: every one
  std::string first_output_option;  // the first output option accepted, as given
};

extern CommandLineSwitches cli;

// The 28 options, in --help order, followed by GLib's all-zero terminator.
extern const GOptionEntry options_table[];

// The options --help does not show, additions to the classic command line:
// --target=TRIPLET, --json, --json-members=LIST and --cmake-answer. Followed by GLib's all-zero terminator.
extern const GOptionEntry hidden_options_table[];

// Everything a run of quarnix changes, back to its start value: the core's
// process-wide state and the command line's switches. For harnesses that run
// the start-up and queries more than once in one process.
void reset_quarnix_state();

// GLib option callbacks. option_name is the long name with its "--".
gboolean output_opt_cb(const gchar* option_name, const gchar* value, gpointer data,
                       GError** error) noexcept;
gboolean define_variable_cb(const gchar* option_name, const gchar* value, gpointer data,
                            GError** error) noexcept;
// --json, which no output option may join.
gboolean json_opt_cb(const gchar* option_name, const gchar* value, gpointer data,
                     GError** error) noexcept;

// --json-members=LIST, the members of the --json document to print.
gboolean json_members_cb(const gchar* option_name, const gchar* value, gpointer data,
                         GError** error) noexcept;

// What start_up leaves for the query run.
struct StartUp {
  std::optional<int> exit_status;  // set when the run is already answered
  std::string package_args;        // remaining arguments, joined and stripped
};

// Runs the start-up phase over the process's environment and arguments.
StartUp start_up(int argc, char** argv);
