/*
 * Reads a package file line by line into a new Package. The character after a line's leading word
 * decides its kind: ':' makes it a field, handled through the keyword table, '=' makes it a
 * variable, and other lines have no effect. Values are substituted while their line is being read,
 * against the package as filled so far, so the order of lines counts. Repeated variables and
 * repeated text fields are fatal, whereas unknown keywords are only traced.
 */
#include "package_file.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>

#include "diagnostics.h"
#include "flag_fields.h"
#include "line_reader.h"
#include "module_list.h"
#include "platform.h"
#include "substitution.h"

namespace {

using FieldHandler = void (*)(Package&, std::string_view, const std::string&);

// Which switch, when set, keeps a keyword's handler from running.
enum class SkippedBy { nothing, ignore_requires, ignore_requires_private, ignore_private_libs };

struct Keyword {
  const char* name;
  FieldHandler handler;
  SkippedBy skipped_by;
};

// Names are matched whole and with their case, so the order of the rows is free and the second
// spelling of Cflags needs a row of its own.
constexpr Keyword keywords[] = {
    {"Name", parse_name, SkippedBy::nothing},
    {"Description", parse_description, SkippedBy::nothing},
    {"Version", parse_version, SkippedBy::nothing},
    {"Requires.private", parse_requires_private, SkippedBy::ignore_requires_private},
    {"Requires", parse_requires, SkippedBy::ignore_requires},
    {"Libs.private", parse_libs_private, SkippedBy::ignore_private_libs},
    {"Libs", parse_libs, SkippedBy::nothing},
    {"Cflags", parse_cflags, SkippedBy::nothing},
    {"CFlags", parse_cflags, SkippedBy::nothing},
    {"Conflicts", parse_conflicts, SkippedBy::nothing},
    {"URL", parse_url, SkippedBy::nothing},
};

const Keyword* find_keyword(std::string_view name) {
  for (const Keyword& keyword : keywords) {
    if (name == keyword.name) return &keyword;
  }
  return nullptr;
}

// The dot belongs to the set so that "Requires.private" is read as one word.
bool is_keyword_byte(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.'; }

std::size_t skip_spaces(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

void parse_field_line(Package& package, std::string_view keyword, std::string_view raw,
                      const std::string& path, ParseSwitches switches) {
  const Keyword* entry = find_keyword(keyword);
  // An unknown keyword has no table row, so it counts as skipped by nothing and falls through to
  // the trace below.
  SkippedBy skipped_by = entry ? entry->skipped_by : SkippedBy::nothing;
  if ((skipped_by == SkippedBy::ignore_requires && switches.ignore_requires) ||
      (skipped_by == SkippedBy::ignore_requires_private && switches.ignore_requires_private)) {
    return;
  }
  // A skipped Libs.private is traced like an unknown keyword, while the skipped requirement fields
  // above leave no trace.
  if (!entry || (skipped_by == SkippedBy::ignore_private_libs && switches.ignore_private_libs)) {
    debug_spew("Unknown keyword '%.*s' in '%s'\n", static_cast<int>(keyword.size()),
               keyword.data(), path.c_str());
    return;
  }
  entry->handler(package, raw, path);
}

void parse_variable_line(Package& package, std::string_view name, std::string_view raw,
                         const std::string& path) {
  // Created on the first definition, so a package without variables keeps a null table.
  if (!package.variables) package.variables = std::make_unique<StringTable>();
  if (package.variables->contains(name)) {
    fatal(FatalChannel::verbose_error, "Duplicate definition of variable '%s' in '%s'\n",
          std::string(name).c_str(), path.c_str());
  }
  // The value is substituted before the name is inserted, so a reference to the same name inside
  // it does not find this definition.
  std::string value = trim_and_sub(package, raw, path);
  debug_spew(" Variable declaration, '%.*s' has value '%s'\n", static_cast<int>(name.size()),
             name.data(), value.c_str());
  package.variables->insert(name, value);
}

void set_text_field(std::optional<std::string>& field, const char* field_name, Package& package,
                    std::string_view raw, const std::string& path) {
  // The optional tells "not seen" from "seen but empty": after an empty "Name:" line a second Name
  // line is still fatal.
  if (field) {
    fatal(FatalChannel::verbose_error, "%s field occurs twice in '%s'\n", field_name, path.c_str());
  }
  field = trim_and_sub(package, raw, path);
}

}  // namespace

void parse_name(Package& package, std::string_view raw, const std::string& path) {
  set_text_field(package.name, "Name", package, raw, path);
}

void parse_description(Package& package, std::string_view raw, const std::string& path) {
  set_text_field(package.description, "Description", package, raw, path);
}

void parse_version(Package& package, std::string_view raw, const std::string& path) {
  set_text_field(package.version, "Version", package, raw, path);
}

void parse_url(Package& package, std::string_view raw, const std::string& path) {
  set_text_field(package.url, "URL", package, raw, path);
}

// For "prefix = /usr" the word ends at 6, the '=' is at 7 and the rest starts at 9. Only the first
// character after the word is examined, so "a=b:c" defines the variable a with the value "b:c".
void parse_line(Package& package, std::string_view line, const std::string& path,
                ParseSwitches switches) {
  if (want_debug_spew) {
    debug_spew("  line>%.*s\n", static_cast<int>(line.size()), line.data());
  }
  std::string_view trimmed = trim_view(line);
  if (trimmed.empty()) return;
  std::size_t keyword_end = 0;
  while (keyword_end < trimmed.size() && is_keyword_byte(trimmed[keyword_end])) ++keyword_end;
  std::string_view keyword = trimmed.substr(0, keyword_end);
  std::size_t next = skip_spaces(trimmed, keyword_end);
  // A word with nothing behind it is ignored; the return also keeps the index next valid below.
  if (next == trimmed.size()) return;
  // next + 1 is at most the size, so "Name:" yields an empty rest rather than an invalid substr.
  std::string_view rest = trimmed.substr(skip_spaces(trimmed, next + 1));
  if (trimmed[next] == ':') {
    parse_field_line(package, keyword, rest, path, switches);
  } else if (trimmed[next] == '=') {
    parse_variable_line(package, keyword, rest, path);
  }
}

// Null means that the file could not be opened. An empty file is reported but still yields a
// package with no fields set.
std::unique_ptr<Package> parse_package_file(const std::string& path, ParseSwitches switches) {
  FileHandle file(fopen(path.c_str(), "r"));
  if (!file) {
    verbose_error("Failed to open '%s': %s\n", path.c_str(), g_strerror(errno));
    return nullptr;
  }
  debug_spew("Parsing package file '%s'\n", path.c_str());
  auto package = std::make_unique<Package>();
  // The directory is set before the first line is parsed, so it is already in the package when
  // values are substituted. GLib allocates the string, which is released after the copy.
  gchar* dir = g_path_get_dirname(path.c_str());
  package->qxfiledir = dir;
  g_free(dir);

  std::string line;
  bool any_line = false;
  while (read_one_line(file.get(), line)) {
    any_line = true;
    // The line is read as a C string: a NUL byte hides the rest of it.
    parse_line(*package, line.c_str(), path, switches);
  }
  if (!any_line) verbose_error("Package file '%s' appears to be empty\n", path.c_str());
  return package;
}
