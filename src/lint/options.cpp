#include "options.h"

#include <glib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform.h"

namespace {

std::optional<OutputFormat> format_from_name(const char* name) {
  if (!name || std::strcmp(name, "text") == 0) return OutputFormat::text;
  if (std::strcmp(name, "json") == 0) return OutputFormat::json;
  return std::nullopt;
}

}  // namespace

std::optional<LintOptions> parse_lint_command_line(int argc, char** argv) {
  gboolean all = FALSE;
  gboolean werror = FALSE;
  gchar* format = nullptr;
  const GOptionEntry entries[] = {
      {"all", 0, 0, G_OPTION_ARG_NONE, &all, "check every package on the search path", nullptr},
      // Taken as bytes, not converted from the locale's character set.
      {"format", 0, 0, G_OPTION_ARG_FILENAME, &format,
       "write the findings as text (the default) or json", "FORMAT"},
      {"werror", 0, 0, G_OPTION_ARG_NONE, &werror, "treat warnings as errors in the exit status",
       nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  OptionContextHandle context(g_option_context_new("[FILE|PACKAGE...]"));
  g_option_context_set_summary(context.get(),
                               "Checks package files for errors and likely mistakes.");
  g_option_context_add_main_entries(context.get(), entries, nullptr);
  GError* error = nullptr;
  if (!g_option_context_parse(context.get(), &argc, &argv, &error)) {
    fprintf(stderr, "%s\n", error->message);
    g_error_free(error);
    return std::nullopt;
  }
  std::optional<OutputFormat> output_format = format_from_name(format);
  if (!output_format) {
    fprintf(stderr, "Unknown format '%s' for --format (use text or json)\n", format);
  }
  g_free(format);
  if (!output_format) return std::nullopt;
  LintOptions options;
  options.all = all;
  options.werror = werror;
  options.format = *output_format;
  options.arguments.assign(argv + 1, argv + argc);
  if (options.arguments.empty() && !options.all) {
    fprintf(stderr, "No package files or package names given (use --all for every package)\n");
    return std::nullopt;
  }
  return options;
}
