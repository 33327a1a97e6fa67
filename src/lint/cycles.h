// quarnix-lint's requirement-cycle check: whether a requirement of a checked
// package leads back to the package's own file. "Its own file" is the same
// file by device and inode, as quarnix ends such loops: the package itself,
// a package loaded from the same file by name, or a load of the file by a
// file name (".../self/a.qx", "./a.qx").
//
// The check is computed once over the graph of every package loaded since
// the packages were last forgotten, not by a walk per checked file: the
// packages' files become the nodes of a file graph, whose strongly connected
// sets say at once which requirements lead back at all (most lead nowhere
// back); only those are walked, breadth first, and only inside the set, for
// the shortest chain. A chain of N files thus costs N, not N squared.
#pragma once

#include <string>
#include <vector>

#include "line_checks.h"
#include "package.h"

// One loaded requirement of a checked package, with the line of its field.
struct CycleStart {
  Package* package;
  int line;
};

class RequirementCycles {
 public:
  // Records the check of package, read from path, with its loaded
  // requirements in field order. Its findings go into out, at out's current
  // end, when they are reported; out must stay where it is until then.
  // A package without requirements is not recorded: it has no cycle.
  void add(Package& package, const std::string& path, std::vector<CycleStart> starts,
           FindingList& out);

  // Whether out waits for the report: the findings of a package recorded.
  bool waits_for(const FindingList& out) const {
    return !checked_.empty() && checked_.back().out == &out;
  }

  // Reports the cycles of every package recorded since the last report,
  // "requirement cycle: KEY -> KEY ... -> KEY" at the line of the
  // requirement, once for each package required. Every package recorded,
  // and everything they require, must still be loaded.
  void report();

 private:
  struct Checked {
    Package* package;
    std::string path;
    std::vector<CycleStart> starts;
    FindingList* out;
    std::size_t position;  // where its findings go in out
  };
  std::vector<Checked> checked_;
};
