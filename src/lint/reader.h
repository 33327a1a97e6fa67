// Reading a package file for quarnix-lint with the tool's own reader, line
// by line: a fatal condition of one line becomes that line's message and
// reading goes on with the next line. Every field is read (Requires,
// Requires.private and Libs.private too).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "package.h"
#include "package_file.h"

// What split_line tells of a line, as copies that outlive the line.
struct OwnedLineParts {
  LineKind kind = LineKind::blank;
  std::string keyword;
  std::string value;
};

struct ReadLine {
  int number = 0;  // the physical line where the logical line starts
  OwnedLineParts parts;
  // The tool's message, without its line end, when the line met a fatal
  // condition, and the condition's kind; the line then changed nothing in
  // the package.
  std::optional<std::string> fatal_message;
  FatalKind fatal_kind = FatalKind::other;
  // The flags the line added: package.cflags and package.libs from begin to end.
  std::size_t cflags_begin = 0;
  std::size_t cflags_end = 0;
  std::size_t libs_begin = 0;
  std::size_t libs_end = 0;
};

struct ReadFile {
  std::unique_ptr<Package> package;  // null when the file cannot be opened
  std::string open_error;            // the tool's message then, without line end
  std::vector<ReadLine> lines;       // every logical line, in file order
};

// How a logical line is read: the tool's package file parser (parse_line
// with every field read) unless another reader of the same syntax is given.
using LineHandler = std::function<void(Package& package, const char* text, const std::string& path)>;

ReadFile read_for_lint(const std::string& path, const LineHandler& handler = {});

// Whether the line is a field line with one of the keywords.
bool is_field_line(const ReadLine& line, std::initializer_list<std::string_view> keywords);

// Whether the line is a Libs, Libs.private or Cflags (or CFlags) line.
bool is_flag_field_line(const ReadLine& line);

// The last line with one of the keywords that was read without a fatal
// condition, or nothing.
const ReadLine* last_good_field_line(const std::vector<ReadLine>& lines,
                                     std::initializer_list<std::string_view> keywords);
