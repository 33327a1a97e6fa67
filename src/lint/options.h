// quarnix-lint's command line, parsed with GLib's GOptionContext (which
// also supplies --help): --all, --format=text|json, --werror,
// --target=TRIPLET, --static, the checks to run (--enable, --disable),
// --list-checks, --version, and the package files, names or target files to
// check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "findings.h"

enum class OutputFormat { text, json };

// What the run does: check files, or answer --list-checks or --version.
enum class LintAction { check, list_checks, version };

struct LintOptions {
  LintAction action = LintAction::check;
  bool all = false;          // check every package on the search path
  bool werror = false;       // warnings make the exit status 1 too (notes do not)
  bool static_libs = false;  // the libraries of Libs.private must be found too
  OutputFormat format = OutputFormat::text;
  CheckSelection checks;               // as --enable and --disable left it, in their order
  std::optional<std::string> target;   // check for this target (--target)
  std::vector<std::string> arguments;  // package files or package names
};

// The options, or nothing after a message on standard error for a command
// line that cannot be used (an unknown option or check, a bad --format
// value, or nothing to check).
std::optional<LintOptions> parse_lint_command_line(int argc, char** argv);
