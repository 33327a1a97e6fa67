/*
 * Turns the raw text of the library and compiler flag fields into a package's lists of typed
 * flags. A field is first substituted, then split into words as a shell would, and each word is
 * escaped again and classified by its prefix. Both library fields append to the same list, in the
 * order they are parsed. A field that cannot be split ends the process.
 */
#include "flag_fields.h"

#include <glib.h>

#include <vector>

#include "diagnostics.h"
#include "line_reader.h"
#include "package.h"
#include "substitution.h"

namespace {

// The dollar sign (0x24) and the parentheses (0x28, 0x29) are left out, so they reach the shell
// unescaped. Bytes from 0x7F up are escaped one by one, including each byte of a multibyte
// character.
bool needs_escape(unsigned char c) {
  return (c >= 0x01 && c <= 0x23) || (c >= 0x25 && c <= 0x27) || c == 0x2A || c == 0x3B ||
         c == 0x3C || c == 0x3E || c == 0x3F || (c >= 0x5B && c <= 0x5D) || c == 0x60 ||
         (c >= 0x7B && c <= 0x7D) || c >= 0x7F;
}

// The bytes that give a value more than plain word splitting: quotes,
// backslashes and the comment sign (and a NUL, where GLib's text ends).
bool has_shell_syntax(std::string_view value) {
  for (char c : value) {
    if (c == '\'' || c == '"' || c == '\\' || c == '#' || c == '\0') return true;
  }
  return false;
}

bool is_word_break(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The value's words as the shell would split them; field names the field in
// the message when the value cannot be split.
std::vector<std::string> split_arguments(const Package& package, std::string_view raw,
                                         const std::string& path, const char* field) {
  // Substitution runs before the split, so blanks and quotes in the substituted text take part in
  // the splitting.
  std::string value = trim_and_sub(package, raw, path);
  std::vector<std::string> arguments;
  if (value.empty()) return arguments;
  if (!split_shell_words(value, arguments)) {
    // On failure the list holds at most one entry, the parser's error message.
    fatal(FatalChannel::verbose_error, "Couldn't parse %s field into an argument vector: %s\n",
          field, arguments.empty() ? "unknown" : arguments.front().c_str());
  }
  return arguments;
}

std::string prepare(std::string_view argument) { return strdup_escape_shell(trim_view(argument)); }

void add_libs_flags(Package& package, const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string arg = prepare(arguments[i]);
    // An argument starting with -lib: also starts with -l, so it is excluded here and ends up
    // among the other flags.
    if (arg.starts_with("-l") && !arg.starts_with("-lib:")) {
      package.libs.push_back({LIBS_l, std::move(arg)});
    } else if (arg.starts_with("-L")) {
      package.libs.push_back({LIBS_L, std::move(arg)});
    } else if (arg == "-framework" && i + 1 < arguments.size()) {
      package.libs.push_back({LIBS_OTHER, arg + " " + prepare(arguments[++i])});
    } else if (!arg.empty()) {
      package.libs.push_back({LIBS_OTHER, std::move(arg)});
    }
  }
}

void add_cflags_flags(Package& package, const std::vector<std::string>& arguments) {
  // The option -idirafter and the argument after it become one flag, joined by an unescaped space,
  // so that later handling of single flags cannot separate them. As the last argument it has no
  // partner and is kept alone. The library flags treat -framework the same way.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string arg = prepare(arguments[i]);
    if (arg.starts_with("-I")) {
      package.cflags.push_back({CFLAGS_I, std::move(arg)});
    } else if (arg == "-idirafter" && i + 1 < arguments.size()) {
      package.cflags.push_back({CFLAGS_OTHER, arg + " " + prepare(arguments[++i])});
    } else if (!arg.empty()) {
      package.cflags.push_back({CFLAGS_OTHER, std::move(arg)});
    }
  }
}

}  // namespace

bool split_shell_words(const std::string& value, std::vector<std::string>& words) {
  words.clear();
  if (!has_shell_syntax(value)) {
    // Only blanks, tabs and line feeds separate words; nothing is unquoted.
    for (std::size_t i = 0; i < value.size();) {
      if (is_word_break(value[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < value.size() && !is_word_break(value[end])) ++end;
      words.emplace_back(value, i, end - i);
      i = end;
    }
    // A value without any word goes on to GLib, which reports it as an error, so blank text fails
    // in the same way on both paths.
    if (!words.empty()) return true;
  }
  gint argc = 0;
  gchar** argv = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(value.c_str(), &argc, &argv, &error)) {
    words.clear();
    if (error && error->message) words.emplace_back(error->message);
    g_clear_error(&error);
    return false;
  }
  // The words are copied before GLib's vector is freed.
  words.assign(argv, argv + argc);
  g_strfreev(argv);
  return true;
}

std::string strdup_escape_shell(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 10);
  for (char c : text) {
    if (c == '\n') {
      // Behind a backslash a line feed would join two lines in the shell and
      // vanish; between single quotes it stays a line feed.
      escaped += "'\n'";
      continue;
    }
    if (needs_escape(static_cast<unsigned char>(c))) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

void parse_libs(Package& package, std::string_view raw, const std::string& path) {
  // A counter is needed because the list cannot tell: Libs.private fills it too, and a field may
  // yield no flags.
  if (package.libs_field_count > 0) {
    fatal(FatalChannel::verbose_error, "Libs field occurs twice in '%s'\n", path.c_str());
  }
  add_libs_flags(package, split_arguments(package, raw, path, "Libs"));
  ++package.libs_field_count;
}

void parse_libs_private(Package& package, std::string_view raw, const std::string& path) {
  if (package.libs_private_field_count > 0) {
    fatal(FatalChannel::verbose_error, "Libs.private field occurs twice in '%s'\n", path.c_str());
  }
  add_libs_flags(package, split_arguments(package, raw, path, "Libs.private"));
  ++package.libs_private_field_count;
}

void parse_cflags(Package& package, std::string_view raw, const std::string& path) {
  // The test is on the flags gathered, so an earlier field that yielded none does not count as an
  // occurrence.
  if (!package.cflags.empty()) {
    fatal(FatalChannel::verbose_error, "Cflags field occurs twice in '%s'\n", path.c_str());
  }
  add_cflags_flags(package, split_arguments(package, raw, path, "Cflags"));
}
