/*
 * Reads a package file whole into memory, then walks it one logical line at a time, handing each
 * line to parse_line or to the caller's handler. A fatal condition is caught per line and stored
 * in its ReadLine, so later lines are still read into the same Package. The flag ranges of a
 * ReadLine are indexes into that Package's cflags and libs, so they hold only while those lists
 * keep their order.
 */
#include "reader.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "diagnostics.h"
#include "findings.h"
#include "line_map.h"
#include "line_reader.h"
#include "package_file.h"
#include "platform.h"
#include "substitution.h"

namespace {

constexpr ParseSwitches every_field{false, false, false};

ReadLine read_line(Package& package, const char* text, const std::string& path, int number,
                   const LineHandler& handler) {
  ReadLine line;
  line.number = number;
  LineParts parts = split_line(text);
  line.parts = {parts.kind, std::string(parts.keyword), std::string(parts.value)};
  // Sizes before and after the parse bracket what the line added, end excluded: 3 flags before and
  // 5 after give 3 to 5, and a line without flags gives an empty range.
  line.cflags_begin = package.cflags.size();
  line.libs_begin = package.libs.size();
  try {
    ScopedFatalThrow throw_on_fatal;
    if (handler) {
      handler(package, text, path);
    } else {
      parse_line(package, text, path, every_field);
    }
  } catch (const FatalError& error) {
    line.fatal_message = without_line_end(error.what());
    line.fatal_kind = error.kind();
  }
  line.cflags_end = package.cflags.size();
  line.libs_end = package.libs.size();
  return line;
}

}  // namespace

ReadFile read_for_lint(const std::string& path, const LineHandler& handler) {
  ReadFile file;
  OpenPackageFile opened = open_package_file(path);
  if (!opened.descriptor) {
    file.open_error = "Failed to open '" + path + "': " + g_strerror(errno);
    return file;
  }
  // Read once and parsed from memory, so that a FIFO is read as the tool
  // reads it.
  std::optional<std::string> read = read_package_file_bytes(opened);
  if (!read) {
    file.open_error = without_line_end(file_too_long_message(path));
    return file;
  }
  std::string& bytes = *read;
  LineMap line_map(bytes);
  // The stream reads straight from the buffer of bytes, which must therefore stay unchanged and
  // outlive it.
  FileHandle stream(fmemopen(bytes.data(), bytes.size(), "r"));
  if (!stream) {
    file.open_error = "Failed to read '" + path + "': " + g_strerror(errno);
    return file;
  }
  // Created only once the content is readable, so a null package tells callers to look at
  // open_error instead.
  file.package = new_package_for_file(path);
  FileExpansion expansion;
  std::string text;
  for (;;) {
    // Taken before the read, because a logical line can span several physical ones and is numbered
    // by its first. A failed ftell gives -1, which is clamped to 0 below.
    long offset = ftell(stream.get());
    if (!read_one_line(stream.get(), text)) break;
    // The line is read as a C string, as the tool reads it: a NUL byte hides
    // the rest of it.
    int number = line_map.line_at(static_cast<std::size_t>(std::max(offset, 0L)));
    expansion.start_line(number, static_cast<std::size_t>(std::max(ftell(stream.get()), 0L)));
    file.lines.push_back(read_line(*file.package, text.c_str(), path, number, handler));
    // Past the bound of its substituted text the tool reads no further.
    if (file.lines.back().fatal_kind == FatalKind::too_large) break;
  }
  return file;
}

bool is_field_line(const ReadLine& line, std::initializer_list<std::string_view> keywords) {
  return line.parts.kind == LineKind::field &&
         std::find(keywords.begin(), keywords.end(), line.parts.keyword) != keywords.end();
}

bool is_flag_field_line(const ReadLine& line) {
  return is_field_line(line, {"Libs", "Libs.private", "Cflags", "CFlags"});
}

const ReadLine* last_good_field_line(const std::vector<ReadLine>& lines,
                                     std::initializer_list<std::string_view> keywords) {
  const ReadLine* last = nullptr;
  for (const ReadLine& line : lines) {
    // A later line that failed does not displace an earlier good one. The pointer is into lines,
    // so it lasts only while that vector is unchanged.
    if (is_field_line(line, keywords) && !line.fatal_message) last = &line;
  }
  return last;
}
