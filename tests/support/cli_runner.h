// Runs the built quarnix binary in a scratch directory with a clean
// environment and captures its status and both output streams.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fixtures.h"

// The arguments of a run, and its environment entries ("NAME=value").
using Args = std::vector<std::string>;
using Env = std::vector<std::string>;

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number when killed
  std::string out;  // standard output
  std::string err;  // standard error
};

// Limits and redirections for one run; the defaults change nothing.
struct RunOptions {
  std::size_t stack_bytes = 0;  // soft stack limit of the child (0: inherited)
  int timeout_seconds = 0;      // the child is killed after this long (0: never)
  std::string stdout_path;      // standard output goes to this file instead (e.g. /dev/full)
  std::string program;          // the binary to run (empty: quarnix)
  std::size_t address_space_bytes = 0;  // its address space limit (0: inherited)
};

// The environment of a run that searches exactly dirs (a QUARNIX_PATH
// value), without the built-in directories, then the extra entries.
Env search_path_env(const std::string& dirs, const Env& extra = {});

// The extra entries, then the system directories of a default build
// (QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include,
// QUARNIX_SYSTEM_LIBRARY_PATH=/usr/lib:/lib) where extra sets neither: for
// runs whose expectations name those directories, in a build configured
// with others.
Env with_default_system_dirs(Env extra);

// A run as a trace line: "quarnix 'ARG'... with 'NAME=value'...".
std::string run_description(const Args& args, const Env& env);

// Runs quarnix with the arguments, in directory cwd, with exactly the
// environment entries given ("NAME=value"). A child killed for its timeout
// reports 128 + SIGKILL.
RunResult run_quarnix(const Args& args, const Env& env, const std::string& cwd,
                      const RunOptions& options = {});
