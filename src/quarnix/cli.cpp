/*
 * Turns the command line and the environment into switches and decides whether the run ends here
 * or continues as a query. start_up fixes the order: target, environment, option parse, checks
 * across options, error and loading policy, then the answers that need no package. GLib's parser
 * calls the callbacks in command-line order, and they record into the shared cli, judging a new
 * option by what is already recorded there. A process that starts up more than once needs
 * reset_quarnix_state in between.
 */
#include "cli.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "active_target.h"
#include "ascii.h"
#include "build_config.h"
#include "cmake_answer.h"
#include "diagnostics.h"
#include "environment.h"
#include "json_document.h"
#include "line_reader.h"
#include "output.h"
#include "package.h"
#include "platform.h"
#include "process_state.h"
#include "search_path.h"
#include "switches.h"
#include "variables.h"
#include "version.h"

// The option tables below hold addresses of members of this object, so it must remain the same
// object for the whole run.
CommandLineSwitches cli;

namespace {

// GLib stores the argument of --atleast-quarnix-version here.
gchar* quarnix_version_arg = nullptr;

// And that of --target, which start-up read before the parse.
gchar* target_arg = nullptr;

// A fatal condition that a harness turned into an exception inside an option
// callback; it is rethrown once GLib's parser has returned, so that no
// exception crosses GLib's frames.
std::exception_ptr pending_fatal;

// Every front-end switch back to its start value, and nothing left over
// from a parse that stopped half way.
void reset_cli_state() {
  // Assigned in place, which keeps the addresses in the option tables valid.
  cli = {};
  // The exchange leaves null behind, so a second reset cannot free the string again; g_free
  // accepts null.
  g_free(std::exchange(quarnix_version_arg, nullptr));
  g_free(std::exchange(target_arg, nullptr));
  pending_fatal = nullptr;
}

// An output option: a callback entry, with a required argument when arg
// describes one. Values are taken as bytes (G_OPTION_FLAG_FILENAME), as
// package names are, rather than converted from the locale's character set.
GOptionEntry output_option(const char* long_name, const char* help, const char* arg = nullptr) {
  // GLib's entry has a single untyped data pointer for variables and callbacks alike, hence the
  // cast. The strings are not copied, so they must outlive the table.
  return {long_name,
          0,
          arg ? G_OPTION_FLAG_FILENAME : G_OPTION_FLAG_NO_ARG,
          G_OPTION_ARG_CALLBACK,
          reinterpret_cast<gpointer>(&output_opt_cb),
          help,
          arg};
}

// The flag's address is stored and written during the parse, so the flag must have static storage.
GOptionEntry flag_option(const char* long_name, gboolean& flag, const char* help) {
  return {long_name, 0, 0, G_OPTION_ARG_NONE, &flag, help, nullptr};
}

struct FlagsOption {
  std::string_view name;
  std::uint8_t bits;
};

// The bits are or-ed together, so --cflags followed by --libs asks for both.
constexpr FlagsOption flags_options[] = {
    {"--libs", LIBS_ANY},
    {"--libs-only-l", LIBS_l},
    {"--libs-only-other", LIBS_OTHER},
    {"--libs-only-L", LIBS_L},
    {"--cflags", CFLAGS_ANY},
    {"--cflags-only-I", CFLAGS_I},
    {"--cflags-only-other", CFLAGS_OTHER},
};

// The FlagKind bits an option adds to cli.pkg_flags; 0 for other options.
std::uint8_t flags_option_bits(std::string_view option) {
  for (const FlagsOption& flags_option : flags_options) {
    if (option == flags_option.name) return flags_option.bits;
  }
  return 0;
}

bool is(std::string_view option, std::string_view name) { return option == name; }

bool is_version_option(std::string_view option) {
  return is(option, "--atleast-version") || is(option, "--exact-version") ||
         is(option, "--max-version");
}

// Whether option may follow the output options accepted so far.
bool compatible_with_accepted(std::string_view option) {
  // Two flags options combine in either order, as do the two --print-requires options below.
  if (cli.pkg_flags != 0 && flags_option_bits(option) != 0) return true;
  if (cli.want_requires && is(option, "--print-requires-private")) return true;
  if (cli.want_requires_private && is(option, "--print-requires")) return true;
  // A version option may follow --exists, but only one is accepted: recording it sets
  // version_opt_set, so a second one is turned away.
  return cli.want_exists && !cli.version_opt_set && is_version_option(option);
}

void record_version_option(std::optional<std::string>& required, const gchar* value) {
  required = value;
  // A version check is an existence check with a condition, so it also gets the quiet error policy
  // and the loading switches of --exists.
  cli.want_exists = 1;
  cli.version_opt_set = 1;
}

// Output options that only set their switch.
struct SwitchOption {
  std::string_view name;
  int* want;
};

const SwitchOption switch_options[] = {
    {"--version", &cli.want_my_version},
    {"--modversion", &cli.want_version},
    {"--exists", &cli.want_exists},
    {"--print-variables", &cli.want_variable_list},
    {"--uninstalled", &cli.want_uninstalled},
    {"--list-all", &cli.want_list},
    {"--print-provides", &cli.want_provides},
    {"--print-requires", &cli.want_requires},
    {"--print-requires-private", &cli.want_requires_private},
};

void record_output_option(std::string_view option, const gchar* value) {
  // Nonzero bits identify a flags option. The value is read only in the branches for options that
  // take an argument, since GLib passes null for the others.
  if (std::uint8_t bits = flags_option_bits(option)) {
    cli.pkg_flags |= bits;
  } else if (is(option, "--variable")) {
    cli.variable_name = value;
  } else if (is(option, "--atleast-version")) {
    record_version_option(cli.required_atleast_version, value);
  } else if (is(option, "--exact-version")) {
    record_version_option(cli.required_exact_version, value);
  } else if (is(option, "--max-version")) {
    record_version_option(cli.required_max_version, value);
  } else {
    for (const SwitchOption& switch_option : switch_options) {
      // An option accepted by the table but absent from this list would be recorded as seen
      // without setting a switch, so a new output option needs a row here or a branch above.
      if (is(option, switch_option.name)) *switch_option.want = 1;
    }
  }
}

// --json answers every question at once; an output option asks for one
// answer in the classic form.
gboolean refuse_with_json(const char* option, GError** error) {
  // GLib expects an error to be set when a callback returns FALSE; the callbacks pass this result
  // straight on.
  g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_FAILED,
              "--json cannot be combined with the output option \"%s\"", option);
  return FALSE;
}

}  // namespace

namespace {

// Parses the options; on success returns the remaining arguments after the
// program name, each followed by one space, with the ends stripped.
std::optional<std::string> parse_command_line(int argc, char** argv) {
  OptionContextHandle context(g_option_context_new(nullptr));
  g_option_context_add_main_entries(context.get(), options_table, nullptr);
  g_option_context_add_main_entries(context.get(), hidden_options_table, nullptr);
  GError* error = nullptr;
  // The parser removes the options it handles from argv and lowers this function's own argc. The
  // caller's argc no longer fits the array after this call.
  bool parsed = g_option_context_parse(context.get(), &argc, &argv, &error);
  // Checked before the result, because the callback also sets a placeholder error, which has to be
  // freed and not printed.
  if (pending_fatal) {
    g_clear_error(&error);
    // The exchange clears the stored exception, so a later parse does not throw it again.
    std::rethrow_exception(std::exchange(pending_fatal, nullptr));
  }
  if (!parsed) {
    fprintf(stderr, "%s\n", error->message);
    g_error_free(error);
    return std::nullopt;
  }
  if (quarnix_version_arg) {
    // Copied into the switches first, then the string that GLib allocated is freed.
    cli.required_quarnix_version = quarnix_version_arg;
    g_free(quarnix_version_arg);
    quarnix_version_arg = nullptr;
  }
  // Joining lets one requirement span several arguments: foo, >= and 1 become "foo >= 1".
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    joined += argv[i];
    joined += ' ';
  }
  return trim_string(joined);
}

void apply_error_policy() {
  // With --json or --exists the value left by --print-errors stands, so errors stay off unless
  // they were asked for. want_exists must have its final value by now, including the default that
  // start_up fills in.
  if (cli.want_json) {
    debug_spew(
        "Error printing disabled by default due to use of output option --json. Value of "
        "--print-errors: %d\n",
        want_verbose_errors);
  } else if (cli.want_exists) {
    debug_spew(
        "Error printing disabled by default due to use of output options --exists, "
        "--atleast/exact/max-version or no output option at all. Value of --print-errors: %d\n",
        want_verbose_errors);
  } else {
    debug_spew(
        "Error printing enabled by default due to use of output options besides --exists or "
        "--atleast/exact/max-version. Value of --silence-errors: %d\n",
        cli.want_silence_errors);
    // Errors are on here unless --silence-errors was given, and setting QUARNIX_DEBUG_SPEW
    // overrides even that.
    want_verbose_errors = !(cli.want_silence_errors && !env_is_set("QUARNIX_DEBUG_SPEW"));
  }
  debug_spew(want_verbose_errors ? "Error printing enabled\n" : "Error printing disabled\n");
}

// --json reads every field: the static answers need them all, and the
// shared ones are assembled from what a run without them would read.
void set_loading_switches() {
  if (cli.want_json) {
    enable_private_libs();
    enable_requires_private();
    return;
  }
  if (cli.want_static_lib_list) {
    enable_private_libs();
  } else {
    disable_private_libs();
  }
  // Compiler flags need the private requirements even without --static, while linker flags need
  // them only with it: --cflags enables them, plain --libs does not.
  if ((cli.pkg_flags & CFLAGS_ANY) || cli.want_requires_private || cli.want_exists ||
      (cli.want_static_lib_list && (cli.pkg_flags & LIBS_ANY))) {
    enable_requires_private();
  }
  // Questions such as --modversion are answered from the package alone, so its requirements need
  // not be loaded.
  if (cli.pkg_flags == 0 && !cli.want_requires && !cli.want_exists) disable_requires();
  // Variables are kept only for the two options that print them.
  if (!cli.want_variable_list && !cli.variable_name) drop_variables_after_reading();
  // Verification traces the flags it removes.
  if (cli.pkg_flags == 0 && !want_debug_spew) drop_flags_after_checking();
}

}  // namespace

// Entries made by output_option go through output_opt_cb, which may ignore or refuse them
// depending on what came before. Flag entries are stored directly by GLib, so their place on the
// command line does not matter. The entry with a null name ends the table.
const GOptionEntry options_table[] = {
    output_option("version", "output version of quarnix"),
    output_option("modversion", "output version for package"),
    {"atleast-quarnix-version", 0, 0, G_OPTION_ARG_FILENAME, &quarnix_version_arg,
     "require given version of quarnix", "VERSION"},
    output_option("libs", "output all linker flags"),
    flag_option("static", cli.want_static_lib_list, "output linker flags for static linking"),
    flag_option("short-errors", cli.want_short_errors, "print short errors"),
    output_option("libs-only-l", "output -l flags"),
    output_option("libs-only-other", "output other libs (e.g. -pthread)"),
    output_option("libs-only-L", "output -L flags"),
    output_option("cflags", "output all pre-processor and compiler flags"),
    output_option("cflags-only-I", "output -I flags"),
    output_option("cflags-only-other", "output cflags not covered by the cflags-only-I option"),
    output_option("variable", "get the value of variable named NAME", "NAME"),
    {"define-variable", 0, G_OPTION_FLAG_FILENAME, G_OPTION_ARG_CALLBACK,
     reinterpret_cast<gpointer>(&define_variable_cb), "set variable NAME to VALUE", "NAME=VALUE"},
    output_option("exists", "return 0 if the module(s) exist"),
    output_option("print-variables", "output list of variables defined by the module"),
    output_option("uninstalled",
                  "return 0 if the uninstalled version of one or more module(s) or their "
                  "dependencies will be used"),
    output_option("atleast-version", "return 0 if the module is at least version VERSION",
                  "VERSION"),
    output_option("exact-version", "return 0 if the module is at exactly version VERSION",
                  "VERSION"),
    output_option("max-version", "return 0 if the module is at no newer than version VERSION",
                  "VERSION"),
    output_option("list-all", "list all known packages"),
    flag_option("debug", want_debug_spew, "show verbose debug information"),
    flag_option("print-errors", want_verbose_errors,
                "show verbose information about missing or conflicting packages (default unless "
                "--exists or --atleast/exact/max-version given on the command line)"),
    flag_option("silence-errors", cli.want_silence_errors,
                "be silent about errors (default when --exists or --atleast/exact/max-version "
                "given on the command line)"),
    flag_option("errors-to-stdout", want_stdout_errors,
                "print errors from --print-errors to stdout not stderr"),
    output_option("print-provides", "print which packages the package provides"),
    output_option("print-requires", "print which packages the package requires"),
    output_option("print-requires-private",
                  "print which packages the package requires for static linking"),
    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
};

// Hidden entries are parsed like the others but left out of the help text. --target has to be
// listed although its value was used earlier, because the parser would reject an unknown option.
const GOptionEntry hidden_options_table[] = {
    {"target", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_FILENAME, &target_arg,
     "answer for the target TRIPLET", "TRIPLET"},
    {"json", 0, G_OPTION_FLAG_HIDDEN | G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK,
     reinterpret_cast<gpointer>(&json_opt_cb), "print every result in one JSON document", nullptr},
    {"json-members", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_CALLBACK,
     reinterpret_cast<gpointer>(&json_members_cb),
     "print only these members of the JSON document", "LIST"},
    {"cmake-answer", 0, G_OPTION_FLAG_HIDDEN | G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK,
     reinterpret_cast<gpointer>(&cmake_answer_cb), "print the answer of --json for the CMake package",
     nullptr},
    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
};

gboolean output_opt_cb(const gchar* option_name, const gchar* value, gpointer,
                       GError** error) noexcept {
  // Catches an output option that comes after --json; json_opt_cb catches the opposite order.
  if (cli.want_json) return refuse_with_json(option_name, error);
  // Compared as views: the name's length is taken once.
  std::string_view option = option_name;
  // The first output option wins: after --libs, a --modversion is reported and skipped, and
  // returning TRUE lets the parse go on.
  if (cli.output_opt_set && !compatible_with_accepted(option)) {
    fprintf(stderr, "Ignoring incompatible output option \"%s\"\n", option_name);
    return TRUE;
  }
  // Recorded only after the compatibility test, which must see the state left by the earlier
  // options alone.
  record_output_option(option, value);
  // Kept so that a later --json can name the option it conflicts with.
  if (!cli.output_opt_set) cli.first_output_option = option_name;
  cli.output_opt_set = 1;
  return TRUE;
}

gboolean json_opt_cb(const gchar*, const gchar*, gpointer, GError** error) noexcept {
  if (cli.output_opt_set) return refuse_with_json(cli.first_output_option.c_str(), error);
  cli.want_json = 1;
  return TRUE;
}

// Each --json-members adds its members to those of the ones before it.
gboolean json_members_cb(const gchar*, const gchar* value, gpointer, GError** error) noexcept {
  std::string bad;
  // The whole list is parsed before anything is recorded, so a bad name leaves json_members
  // unchanged.
  std::optional<unsigned> members = parse_json_members(value, bad);
  if (!members) {
    g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE,
                "--json-members: \"%s\" is not a member of the document", bad.c_str());
    return FALSE;
  }
  cli.json_members |= *members;
  return TRUE;
}

namespace {

void define_variable(const gchar* value) {
  std::string argument = value;
  std::size_t name_start = 0;
  while (name_start < argument.size() && is_space(argument[name_start])) ++name_start;
  // Any mix of '=' and spaces separates the name from the value, so "prefix=/opt", "prefix = /opt"
  // and "prefix /opt" all define prefix as "/opt".
  std::size_t name_end = argument.find_first_of("= ", name_start);
  if (name_end == std::string::npos) name_end = argument.size();
  std::size_t value_start = argument.find_first_not_of("= ", name_end);
  // Reached by "prefix" as well as "prefix=": in both, nothing but separators follows the name.
  if (value_start == std::string::npos) {
    fatal(FatalChannel::standard_error,
          "--define-variable argument does not have a value for the variable\n");
  }
  define_global_variable(argument.substr(name_start, name_end - name_start),
                         argument.substr(value_start));
}

}  // namespace

gboolean define_variable_cb(const gchar*, const gchar* value, gpointer, GError** error) noexcept {
  try {
    define_variable(value);
    return TRUE;
  } catch (...) {
    pending_fatal = std::current_exception();
    // FALSE makes GLib stop parsing. This text is not shown, because parse_command_line rethrows
    // the stored exception before it looks at the error.
    g_set_error_literal(error, G_OPTION_ERROR, G_OPTION_ERROR_FAILED, "fatal condition");
    return FALSE;
  }
}

namespace {

// The search directories, read after the parse as they would have been
// before it: without the trace that --debug turns on.
void read_search_path_untraced() {
  gboolean traced = std::exchange(want_debug_spew, FALSE);
  read_search_path_environment();
  // Restored so that loading the packages is traced again if --debug asked for it.
  want_debug_spew = traced;
}

}  // namespace

// Both halves are needed before another start_up in the same process: the shared process state and
// the switches of this front end.
void reset_quarnix_state() {
  reset_process_state();
  reset_cli_state();
}

// A set exit_status means that the run is finished and main returns it; without one, package_args
// holds the text for run_query.
StartUp start_up(int argc, char** argv) {
  // The target decides the search path and the sysroot, which exist before
  // the options are parsed.
  select_target_from_command_line(argc, argv, options_table, "quarnix");
  read_debug_environment();
  // Under the environment's trace the search directories are read, and
  // traced, where the trace has them; otherwise only once the run is a query.
  bool search_path_read = want_debug_spew;
  if (search_path_read) read_search_path_environment();
  read_settings_environment();
  std::optional<std::string> package_args = parse_command_line(argc, argv);
  // The parser's message has already been printed.
  if (!package_args) return {EXIT_FAILURE, {}};
  // Placed after the parse so that --debug can turn this trace on too.
  spew_active_target();
  // Checked only now because the two options may come in either order.
  if (cli.json_members && !cli.want_json) {
    fprintf(stderr, "--json-members needs --json\n");
    return {EXIT_FAILURE, {}};
  }
  if (cli.want_json && cli.required_quarnix_version) {
    fprintf(stderr, "--json cannot be combined with --atleast-quarnix-version\n");
    return {EXIT_FAILURE, {}};
  }
  // Must precede the two policy calls below, which both read want_exists.
  if (!cli.output_opt_set && !cli.want_json) {
    debug_spew("no output option set, defaulting to --exists\n");
    cli.want_exists = 1;
  }
  apply_error_policy();
  set_loading_switches();
  // Answered before the version comparison, so --version wins when both options are given.
  if (cli.want_my_version) {
    output_write(QUARNIX_VERSION "\n");
    return {EXIT_SUCCESS, {}};
  }
  if (cli.required_quarnix_version) {
    // A negative result means that this program is older than the required version; an equal
    // version succeeds.
    bool too_old = compare_versions(QUARNIX_VERSION, cli.required_quarnix_version->c_str()) < 0;
    return {too_old ? EXIT_FAILURE : EXIT_SUCCESS, {}};
  }
  // Left until here so that runs ended by the returns above do not read the search directories
  // needlessly.
  if (!search_path_read) read_search_path_untraced();
  return {std::nullopt, *package_args};
}
