// Runs the built quarnix binary in a scratch directory with a clean
// environment and captures its status and both output streams.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number when killed
  std::string out;  // standard output
  std::string err;  // standard error
};

// A scratch directory, removed with everything in it when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The absolute path of a relative name inside the directory.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  // Writes a file (creating its parent directories) and returns its path.
  std::string write(const std::string& relative, const std::string& content) const;
  // Creates a directory (and its parents) and returns its path.
  std::string mkdir(const std::string& relative) const;

 private:
  std::string path_;
};

// Limits and redirections for one run; the defaults change nothing.
struct RunOptions {
  std::size_t stack_bytes = 0;  // soft stack limit of the child (0: inherited)
  int timeout_seconds = 0;      // the child is killed after this long (0: never)
  std::string stdout_path;      // standard output goes to this file instead (e.g. /dev/full)
  std::string program;          // the binary to run (empty: quarnix)
  std::size_t address_space_bytes = 0;  // its address space limit (0: inherited)
};

// Runs quarnix with the arguments, in directory cwd, with exactly the
// environment entries given ("NAME=value"). A child killed for its timeout
// reports 128 + SIGKILL.
RunResult run_quarnix(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::string& cwd, const RunOptions& options = {});
