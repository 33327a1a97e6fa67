/*
 * Turns the command line into LintOptions, or prints the reason to stderr and returns nothing.
 * GLib does the parsing: plain options land in local variables and are copied over after a
 * successful parse, while --enable and --disable change options.checks through a callback as they
 * are met. What remains in argv becomes the list of files and packages.
 */
#include "options.h"

#include <glib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform.h"

namespace {

std::optional<OutputFormat> format_from_name(const char* name) {
  // Null means that --format was not given, which selects text.
  if (!name || std::strcmp(name, "text") == 0) return OutputFormat::text;
  if (std::strcmp(name, "json") == 0) return OutputFormat::json;
  return std::nullopt;
}

// Turns one check on or off ("all": every check).
bool select_check(CheckSelection& selection, std::string_view name, bool on,
                  const char* option_name, GError** error) {
  if (name == "all") {
    selection.set_all(on);
  } else if (std::optional<Check> check = find_check(name)) {
    selection.set(*check, on);
  } else if (name.empty()) {
    g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE,
                "Missing check name for %s (see --list-checks)", option_name);
    return false;
  } else {
    // The name is a slice of the list with no terminating null, so its length is passed along with
    // it.
    g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE,
                "Unknown check '%.*s' for %s (see --list-checks)", static_cast<int>(name.size()),
                name.data(), option_name);
    return false;
  }
  return true;
}

// Each check of a comma-separated list, in order.
bool select_checks(CheckSelection& selection, std::string_view list, bool on,
                   const char* option_name, GError** error) {
  std::size_t start = 0;
  while (true) {
    std::size_t comma = list.find(',', start);
    // "a,b" gives "a" and then "b". A trailing or doubled comma gives an empty name, which
    // select_check rejects. Checks named before a bad one have been switched by then, but the
    // failed parse discards the options as a whole.
    std::string_view name = list.substr(start, comma == list.npos ? list.npos : comma - start);
    if (!select_check(selection, name, on, option_name, error)) return false;
    if (comma == list.npos) return true;
    start = comma + 1;
  }
}

// --enable and --disable, in the order given: the later option wins.
gboolean on_select_checks(const gchar* option_name, const gchar* value, gpointer data,
                          GError** error) {
  auto* selection = static_cast<CheckSelection*>(data);
  // GLib passes the long option's name with its two dashes. The callback serves two options, so
  // any name but --enable turns checks off.
  bool on = std::strcmp(option_name, "--enable") == 0;
  return select_checks(*selection, value, on, option_name, error);
}

}  // namespace

std::optional<LintOptions> parse_lint_command_line(int argc, char** argv) {
  LintOptions options;
  // GLib writes a gboolean, which is an int, through the pointer in the entry; a bool member of
  // LintOptions would be too small for it.
  gboolean all = FALSE;
  gboolean werror = FALSE;
  gboolean static_libs = FALSE;
  gboolean list_checks = FALSE;
  gboolean version = FALSE;
  gchar* format = nullptr;
  // Freed on every return from here on, unlike format, which each path below frees by hand.
  g_autofree gchar* target = nullptr;
  const GOptionEntry entries[] = {
      {"all", 0, 0, G_OPTION_ARG_NONE, &all, "check every package on the search path", nullptr},
      // Values are taken as bytes (FILENAME), not converted from the
      // locale's character set.
      {"format", 0, 0, G_OPTION_ARG_FILENAME, &format,
       "write the findings as text (the default) or json", "FORMAT"},
      {"werror", 0, 0, G_OPTION_ARG_NONE, &werror, "treat warnings as errors in the exit status",
       nullptr},
      {"target", 0, 0, G_OPTION_ARG_FILENAME, &target,
       "check the packages of the target TRIPLET (cross builds)", "TRIPLET"},
      {"static", 0, 0, G_OPTION_ARG_NONE, &static_libs,
       "look for the libraries of Libs.private too, as static linking needs them", nullptr},
      {"enable", 0, G_OPTION_FLAG_FILENAME, G_OPTION_ARG_CALLBACK,
       reinterpret_cast<gpointer>(on_select_checks),
       "run these checks too (a comma-separated list, or all)", "CHECK,..."},
      {"disable", 0, G_OPTION_FLAG_FILENAME, G_OPTION_ARG_CALLBACK,
       reinterpret_cast<gpointer>(on_select_checks),
       "do not run these checks (a comma-separated list, or all)", "CHECK,..."},
      {"list-checks", 0, 0, G_OPTION_ARG_NONE, &list_checks,
       "list every check with its severity and whether it runs", nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &version, "print the version of quarnix-lint", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  OptionContextHandle context(g_option_context_new("[FILE|PACKAGE|FILE.target...]"));
  g_option_context_set_summary(context.get(),
                               "Checks package files for errors and likely mistakes.");
  // The group's user data is what on_select_checks receives as data, which is why the entries go
  // into a group of their own. It points into options, so options must stay in place until parsing
  // ends. The context takes ownership of the group.
  GOptionGroup* group = g_option_group_new(nullptr, nullptr, nullptr, &options.checks, nullptr);
  g_option_group_add_entries(group, entries);
  g_option_context_set_main_group(context.get(), group);
  GError* error = nullptr;
  // Parsing takes the recognized options out of argv and lowers argc to match, so the arguments
  // can be read from argv + 1 further down.
  if (!g_option_context_parse(context.get(), &argc, &argv, &error)) {
    fprintf(stderr, "%s\n", error->message);
    g_error_free(error);
    g_free(format);
    return std::nullopt;
  }
  std::optional<OutputFormat> output_format = format_from_name(format);
  if (!output_format) {
    // format is not null here, since null selects text; it is freed only after this message has
    // used it.
    fprintf(stderr, "Unknown format '%s' for --format (use text or json)\n", format);
  }
  g_free(format);
  if (!output_format) return std::nullopt;
  options.all = all;
  options.werror = werror;
  options.static_libs = static_libs;
  options.format = *output_format;
  if (target) options.target = target;
  options.arguments.assign(argv + 1, argv + argc);
  // --version wins over --list-checks, and either one works without a file or package name. The
  // check for missing arguments therefore comes last.
  if (version) {
    options.action = LintAction::version;
  } else if (list_checks) {
    options.action = LintAction::list_checks;
  } else if (options.arguments.empty() && !options.all) {
    fprintf(stderr, "No package files or package names given (use --all for every package)\n");
    return std::nullopt;
  }
  return options;
}
