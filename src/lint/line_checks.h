// quarnix-lint's checks of the lines themselves: the reader's fatal
// conditions, unknown keywords, ignored lines, replaced requirement lists,
// missing required fields and variables that nothing uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "findings.h"
#include "reader.h"

// The findings of one file, each named after it.
struct FindingList {
  std::string file;
  std::vector<Finding> findings;

  void add(int line, Check check, std::string message) {
    findings.push_back({file, line, check, std::move(message)});
  }
};

// The check that a line's fatal condition belongs to.
Check fatal_check(const ReadLine& line);

// Of one line, in check order: its fatal condition, an unknown keyword
// (one not among keywords, with the keyword it most likely meant), and a
// line that is neither a field nor a variable. For package files and
// target files alike.
void check_line_syntax(const ReadLine& line, const std::vector<std::string_view>& keywords,
                       FindingList& out);

// Per line, in check order: the fatal condition, an unknown keyword (with
// the keyword it most likely meant), a line that is neither a field nor a
// variable, a Requires or Requires.private line that replaces an earlier one.
void check_lines(const std::vector<ReadLine>& lines, FindingList& out);

// Name, Version and Description, each reported at line 0 when no line
// gives it; a line that gives it but failed has its own finding already.
void check_missing_fields(const std::vector<ReadLine>& lines, const Package& package,
                          FindingList& out);

// Variables that no later field or variable definition of the file refers
// to, and those that a global variable of the same name hides.
void check_unused_variables(const std::vector<ReadLine>& lines, FindingList& out);
