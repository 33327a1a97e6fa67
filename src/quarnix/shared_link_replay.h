// What a run that reads neither Requires.private nor Libs.private (the
// shared linker flags, --libs and its narrower forms) would have met, told
// from packages loaded with every field read.
//
// Such a run loads only what the public requirements reach, depth first in
// the order of first requests, and verifies each package when its public
// requirements are loaded: the versions against its public entries alone
// (the last entry of a name winning), the conflicts over the closure of its
// public requirements as far as that is loaded at that moment (a package
// still loading further up the chain has no requirements yet). The replay
// walks the loaded packages in that order, sets each package's lists for
// the moment as that run has them, and has verification check them again;
// every list is put back afterwards. Reading a package file does not depend
// on Requires.private, apart from that field itself, so the packages are
// the ones that run reads.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "load_failure.h"
#include "package.h"

struct SharedLinkReplay {
  // A failure of a verification, with the packages whose loads led to it,
  // outermost first.
  struct Failure {
    LoadFailure failure;
    std::vector<std::string> chain;
  };

  std::unordered_set<const Package*> loaded;  // the packages that run loads
  std::vector<Failure> failures;              // in the order it verifies
};

// Replays the load of the requested packages (those found, in order). Trace
// lines are not written again.
SharedLinkReplay replay_shared_link_load(const std::vector<Package*>& requested);
