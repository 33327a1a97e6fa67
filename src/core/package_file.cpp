/*
 * Turns the bytes of one package file into the fields of a Package. read_package_file opens the
 * file, takes its logical lines in order and gives each to parse_line, which splits it and either
 * runs the keyword's handler or stores a variable. With a load observer the same call is wrapped,
 * so that a fatal condition becomes a failure naming file, line and field. The line, the expanded
 * value, the last directory and a spare variable table sit in parse_buffers and are reused from
 * one file to the next, so a second read must not start inside another.
 */
#include "package_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "byte_search.h"
#include "diagnostics.h"
#include "flag_fields.h"
#include "line_map.h"
#include "line_reader.h"
#include "load_failure.h"
#include "module_list.h"
#include "parse_buffers.h"
#include "platform.h"
#include "substitution.h"
#include "text_hash.h"

namespace {

using FieldHandler = void (*)(Package&, std::string_view, const std::string&);

// Which switch, when set, keeps a keyword's handler from running.
enum class SkippedBy { nothing, ignore_requires, ignore_requires_private, ignore_private_libs };

struct Keyword {
  std::string_view name;
  FieldHandler handler;
  SkippedBy skipped_by;
};

// Handlers get the raw value and expand it themselves. The order of the rows shows only in
// field_keyword_names; the lookup goes by length and then by the whole name.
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

constexpr std::size_t kKeywordCount = std::size(keywords);
// The length of "Requires.private". find_keyword turns longer names away before they can index the
// table by size, so a longer keyword needs this raised.
constexpr std::size_t kLongestKeyword = 16;

// The keywords of each length, in table order, up to two: every line of
// every file asks, so a name is compared with those of its length only.
constexpr auto keywords_by_size = [] {
  std::array<std::array<std::uint8_t, 2>, kLongestKeyword + 1> by_size{};
  // The count, 11, marks a free place, as real indexes run from 0 to 10.
  for (auto& slots : by_size) slots = {kKeywordCount, kKeywordCount};
  for (std::size_t i = 0; i < kKeywordCount; ++i) {
    auto& slots = by_size[keywords[i].name.size()];
    // This runs while compiling, where a throw stops the build, so a third keyword of one length
    // cannot get lost. Lengths 4 (Name, Libs) and 6 (Cflags, CFlags) are already full.
    if (slots[1] != kKeywordCount) throw "more than two keywords of one length";
    slots[slots[0] == kKeywordCount ? 0 : 1] = static_cast<std::uint8_t>(i);
  }
  return by_size;
}();

const Keyword* find_keyword(std::string_view name) {
  if (name.size() > kLongestKeyword) return nullptr;
  // For "Libs" the two places of length 4 hold 0 and 6, and the second matches. An empty name
  // finds two free places and gives null.
  for (std::uint8_t i : keywords_by_size[name.size()]) {
    if (i < kKeywordCount && same_text(name, keywords[i].name)) return &keywords[i];
  }
  return nullptr;
}

const char* skip_spaces(const char* at, const char* end) {
  while (at != end && is_space(*at)) ++at;
  return at;
}

void parse_field_line(Package& package, std::string_view keyword, std::string_view raw,
                      const std::string& path, ParseSwitches skip) {
  const Keyword* entry = find_keyword(keyword);
  SkippedBy skipped_by = entry ? entry->skipped_by : SkippedBy::nothing;
  // A requirement field that is switched off leaves here without a trace message, and its value is
  // never expanded, so an undefined variable in it goes unnoticed.
  if ((skipped_by == SkippedBy::ignore_requires && skip.ignore_requires) ||
      (skipped_by == SkippedBy::ignore_requires_private && skip.ignore_requires_private)) {
    return;
  }
  // A Libs.private that is switched off is traced just like a keyword that is not in the table.
  if (!entry || (skipped_by == SkippedBy::ignore_private_libs && skip.ignore_private_libs)) {
    debug_spew("Unknown keyword '%.*s' in '%s'\n", static_cast<int>(keyword.size()),
               keyword.data(), path.c_str());
    return;
  }
  entry->handler(package, raw, path);
}

void parse_variable_line(Package& package, std::string_view name, std::string_view raw,
                         const std::string& path) {
  // The table is made at the file's first variable. Moving the spare one out leaves null behind,
  // so a second package that needs a table meanwhile gets its own.
  if (!package.variables) {
    package.variables = parse_buffers.spare_variables ? std::move(parse_buffers.spare_variables)
                                                      : std::make_unique<StringTable>();
  }
  // insert_new needs a name that is not there yet, so a second definition is fatal instead of
  // replacing the first, and is found before its value is expanded.
  if (package.variables->contains(name)) {
    fatal(FatalKind::duplicate_variable, FatalChannel::verbose_error,
          "Duplicate definition of variable '%s' in '%s'\n", std::string(name).c_str(),
          path.c_str());
  }
  // The value is copied into the table.
  std::string_view value = trim_and_sub_view(package, raw, path, parse_buffers.value);
  debug_spew(" Variable declaration, '%.*s' has value '%.*s'\n", static_cast<int>(name.size()),
             name.data(), static_cast<int>(value.size()), value.data());
  package.variables->insert_new(name, value);
}

void set_text_field(OptionalText& field, const char* field_name, Package& package,
                    std::string_view raw, const std::string& path) {
  // The field itself records that its line has been seen, so no separate count is kept for the
  // plain text fields.
  if (field) {
    fatal(FatalKind::repeated_field, FatalChannel::verbose_error, "%s field occurs twice in '%s'\n",
          field_name, path.c_str());
  }
  field = trim_and_sub_view(package, raw, path, parse_buffers.value);
}

// g_path_get_dirname of path. It depends only on the part of the path up to
// its last '/', so the files of one directory share one call, and one text.
Text directory_of(const std::string& path) {
  std::optional<Text>& last_directory = parse_buffers.directory;
  std::string& last_prefix = parse_buffers.directory_prefix;
  std::size_t slash = path.rfind('/');
  std::string_view prefix(path.data(), slash == std::string::npos ? 0 : slash + 1);
  // "/opt/a.qx" and "/opt/b.qx" share the prefix "/opt/" and so one directory text. A path without
  // '/' has an empty prefix, which could equal the stored one before any directory is known; hence
  // the first test.
  if (!last_directory || prefix != last_prefix) {
    gchar* directory = g_path_get_dirname(path.c_str());
    last_directory = Text(directory);
    g_free(directory);
    last_prefix = prefix;
  }
  return *last_directory;
}

// The physical line where the logical line with the index starts, read
// again from the file; 0 when that cannot be told.
int physical_line_in_file(const std::string& path, std::size_t logical_line) {
  std::optional<std::string> bytes = reread_package_file(path);
  return bytes ? physical_line_of(*bytes, logical_line) : 0;
}

// A file past its bound ends the run, or, for an observer, the file's read.
void raise_file_too_long(Package& package, const std::string& path) {
  LoadFailure failure;
  failure.kind = FailureKind::bad_file;
  failure.problem = FatalKind::too_large;
  failure.owner = &package;
  failure.file = path;
  failure.message = file_too_long_message(path);
  raise_load_failure(std::move(failure));
}

// A line of a file whose failures an observer takes: a fatal condition
// becomes a failure of the file, and the line changes nothing.
void parse_line_observed(Package& package, std::string_view line, const std::string& path,
                         ParseSwitches skip, std::size_t logical_line) {
  try {
    // The guard covers parse_line only: it is gone by the time the catch block runs, so the
    // failure is raised outside its effect.
    ScopedFatalThrow throw_on_fatal;
    parse_line(package, line, path, skip);
  } catch (const FatalError& error) {
    LoadFailure failure;
    failure.kind = FailureKind::bad_file;
    failure.problem = error.kind();
    failure.owner = &package;
    failure.file = path;
    // This reads the file a second time, a cost paid only for a line that failed. For a FIFO the
    // result is 0.
    failure.line = physical_line_in_file(path, logical_line);
    // The line is split again because parse_line keeps its parts to itself. For a variable
    // definition this is the variable's name.
    failure.field = split_line(line).keyword;
    failure.message = error.what();
    failure.channel = error.channel();
    raise_load_failure(std::move(failure));
  }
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

// One pass: leading whitespace, the keyword, whitespace, the ':' or '=',
// whitespace, and the value up to the trailing whitespace.
LineParts split_line(std::string_view line) {
  // "  Libs : -lfoo  " gives the keyword "Libs", the kind field and the value "-lfoo". The parts
  // point into line and last no longer than its bytes.
  LineParts parts;
  const char* end = line.data() + line.size();
  const char* at = skip_spaces(line.data(), end);
  if (at == end) return parts;
  const char* keyword_end = skip_name_bytes(at, end);
  parts.keyword = std::string_view(at, static_cast<std::size_t>(keyword_end - at));
  at = skip_spaces(keyword_end, end);
  // The line is not blank from here on. A lone "Libs" stays ignored but keeps its keyword, while
  // ": x" is a field with an empty keyword, which no handler takes.
  parts.kind = LineKind::ignored;
  if (at == end) return parts;
  if (*at == ':') {
    parts.kind = LineKind::field;
  } else if (*at == '=') {
    parts.kind = LineKind::variable;
  } else {
    return parts;
  }
  // Trimming the end stops at the start of the value, so "Name:" followed by blanks gives an empty
  // value.
  at = skip_spaces(at + 1, end);
  while (end != at && is_space(end[-1])) --end;
  parts.value = std::string_view(at, static_cast<std::size_t>(end - at));
  return parts;
}

std::vector<std::string_view> field_keyword_names() {
  std::vector<std::string_view> names;
  for (const Keyword& keyword : keywords) names.push_back(keyword.name);
  return names;
}

void parse_line(Package& package, std::string_view line, const std::string& path,
                ParseSwitches skip) {
  debug_spew("  line>%.*s\n", static_cast<int>(line.size()), line.data());
  LineParts parts = split_line(line);
  if (parts.kind == LineKind::field) {
    parse_field_line(package, parts.keyword, parts.value, path, skip);
  } else if (parts.kind == LineKind::variable) {
    parse_variable_line(package, parts.keyword, parts.value, path);
  }
}

std::unique_ptr<Package> new_package_for_file(const std::string& path) {
  auto package = std::make_unique<Package>();
  package->qxfiledir = directory_of(path);
  return package;
}

// A FIFO that no writer holds open would block the open for ever; opened
// without waiting, it reads as an empty file instead, and one with a writer
// reads as before. A device could hand out bytes without end.
OpenPackageFile open_package_file(const std::string& path) {
  OpenPackageFile file{Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))};
  if (!file.descriptor) return file;
  struct stat status;
  // When fstat fails, readable stays false, so the file counts as empty rather than as one that
  // could not be opened.
  if (fstat(file.descriptor.get(), &status) != 0) return file;
  file.id = FileId{status.st_dev, status.st_ino};
  // A FIFO is set back to waiting reads below. Left as opened, a read that comes before the
  // writer's next bytes would fail, and that failure would pass for the end of the file.
  bool is_fifo = S_ISFIFO(status.st_mode);
  file.readable = S_ISREG(status.st_mode) || is_fifo;
  if (S_ISREG(status.st_mode)) file.size = static_cast<std::size_t>(status.st_size);
  // Of the flags F_SETFL changes, only O_NONBLOCK was set.
  if (is_fifo) fcntl(file.descriptor.get(), F_SETFL, 0);
  return file;
}

std::string file_too_long_message(const std::string& path) {
  return format_message("Package file '%s' is longer than %zu bytes\n", path.c_str(),
                        kMaxPackageFileBytes);
}

std::optional<std::string> read_package_file_bytes(const OpenPackageFile& file) {
  std::string bytes;
  if (!file.readable) return bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = read(file.descriptor.get(), buffer, sizeof buffer)) > 0) {
    std::size_t size = bytes.size() + static_cast<std::size_t>(n);
    // Tested before the bytes are added: a file of exactly 536870912 bytes passes, and one byte
    // more gives nothing.
    if (size > kMaxPackageFileBytes) return std::nullopt;
    if (size > bytes.capacity()) {
      // Doubling keeps the number of copies low, and the bound caps it: from 300 MiB the buffer
      // grows to 512 MiB, not 600. That is still enough, as size has just been checked against the
      // same bound.
      bytes.reserve(std::min(kMaxPackageFileBytes, std::max(size, 2 * bytes.capacity())));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::optional<std::string> reread_package_file(const std::string& path) {
  OpenPackageFile file = open_package_file(path);
  struct stat status;
  // readable is true for a FIFO as well, so the file type is asked for again here.
  if (!file.descriptor || fstat(file.descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return read_package_file_bytes(file);
}

std::unique_ptr<Package> parse_package_file(const std::string& path, ParseSwitches skip,
                                            std::string* open_failure) {
  auto package = std::make_unique<Package>();
  // Only a failed open gives false, and that comes before any line is parsed, so the package
  // dropped here holds nothing from the file.
  if (!read_package_file(*package, path, skip, open_failure)) return nullptr;
  return package;
}

bool read_package_file(Package& target, const std::string& path, ParseSwitches skip,
                       std::string* open_failure) {
  OpenPackageFile file = open_package_file(path);
  if (!file.descriptor) {
    // The message is built before anything is reported, because another call could change the
    // errno that open left.
    std::string report =
        format_message("Failed to open '%s': %s\n", path.c_str(), g_strerror(errno));
    verbose_error("%s", report.c_str());
    if (open_failure) *open_failure = std::move(report);
    return false;
  }
  debug_spew("Parsing package file '%s'\n", path.c_str());
  Package* package = &target;
  package->qxfiledir = directory_of(path);
  package->file = file.id;

  ByteSource source(file.descriptor.get(), kMaxPackageFileBytes, file.size);
  FileExpansion expansion(source);
  ScopedFlagDropping dropping(skip.drop_flags);
  std::string& line = parse_buffers.line;
  bool observed = load_observer() != nullptr;
  std::size_t lines = 0;
  // readable does not change in the loop. For a directory or a device the body never runs, lines
  // stays 0 and the file is reported as empty.
  while (file.readable) {
    // The line is read as a C string: a NUL byte hides the rest of it.
    std::string_view text;
    bool read = read_line_text(source, line, text);
    // Tested before the line is used, even if one was read, since it may be cut off at the bound.
    // Lines parsed earlier stay in the package.
    if (source.over_limit()) {
      raise_file_too_long(*package, path);
      break;
    }
    if (!read) break;
    if (observed) {
      parse_line_observed(*package, text, path, skip, lines);
    } else {
      parse_line(*package, text, path, skip);
    }
    // Raised after the parse, so the first line has index 0. A line that sets nothing still
    // counts, and keeps the file from being reported as empty.
    ++lines;
  }
  if (lines == 0) verbose_error("Package file '%s' appears to be empty\n", path.c_str());
  // The table is emptied before it is set aside, because parse_variable_line takes it as it is:
  // names left in it would look like duplicates in the next file.
  if (skip.drop_variables && package->variables) {
    package->variables->clear();
    parse_buffers.spare_variables = std::move(package->variables);
  }
  return true;
}
