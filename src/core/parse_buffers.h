// The buffers the package file reader reuses from one line, value and file
// to the next, so that a parse allocates little beyond what its package
// keeps (reading files is most of a run's work). Each user clears what it
// takes before use, and nothing in them outlives the call that filled it but
// the directory of the last file, which the next file of that directory
// reuses, and the expansion budget, which a FileExpansion sets for the
// length of one file's read. One set serves the process: reading is
// single-threaded and never starts a read inside another.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "substitution.h"

struct ParseBuffers {
  std::string line;                      // the logical line being parsed
  std::string value;                     // the substituted value of the line being handled
  std::vector<std::string_view> pieces;  // a requirement list's pieces, views into its text
  std::vector<std::string_view> words;   // a flag field's words
  std::string directory_prefix;          // the last file's path up to its last '/'
  std::optional<std::string> directory;  // that file's qxfiledir
  ExpansionBudget expansion;             // the bound of the file being read
};

extern ParseBuffers parse_buffers;

// Puts the buffers back to their start state (part of reset_process_state).
void reset_parse_buffers();
