// The buffers the package file reader reuses from one line, value and file
// to the next, so that a parse allocates little beyond what its package
// keeps (reading files is most of a run's work). Each user clears what it
// takes before use, and nothing in them outlives the call that filled it but
// the directory of the last file, which the next file of that directory
// reuses, and the expansion budget, which a FileExpansion sets for the
// length of one file's read. One set serves the process: reading is
// single-threaded and never starts a read inside another.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package.h"
#include "string_table.h"
#include "substitution.h"
#include "text.h"

// A requirement list's entry as views into the list's text; an empty
// version is none.
struct RequirementView {
  std::string_view name;
  Comparison comparison = CMP_ANY;
  std::string_view version;
};

struct ParseBuffers {
  std::string line;                      // the logical line being parsed
  std::string value;                     // the substituted value of the line being handled
  std::vector<std::string_view> pieces;  // a requirement list's pieces, views into its text
  std::vector<RequirementView> entries;  // a requirement list's entries
  std::vector<std::string_view> words;   // a flag field's words
  std::string directory_prefix;          // the last file's path up to its last '/'
  std::optional<Text> directory;         // that file's qxfiledir, in the run's arena
  ExpansionBudget expansion;             // the bound of the file being read
  bool drop_flags = false;               // for the file being read (ParseSwitches)
  // The variables of a file read before, dropped and emptied, for the next
  // file's variables.
  std::unique_ptr<StringTable> spare_variables;
};

extern ParseBuffers parse_buffers;

// Drops the flags of the file read for its lifetime when drop is set.
class ScopedFlagDropping {
 public:
  explicit ScopedFlagDropping(bool drop) { parse_buffers.drop_flags = drop; }
  ~ScopedFlagDropping() { parse_buffers.drop_flags = false; }
  ScopedFlagDropping(const ScopedFlagDropping&) = delete;
  ScopedFlagDropping& operator=(const ScopedFlagDropping&) = delete;
};

// Puts the buffers back to their start state (part of reset_process_state).
void reset_parse_buffers();
