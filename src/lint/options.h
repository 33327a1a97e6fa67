// quarnix-lint's command line, parsed with GLib's GOptionContext (which
// also supplies --help): --all, --format=text|json, --werror,
// --target=TRIPLET, and the package files, names or target files to check.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class OutputFormat { text, json };

struct LintOptions {
  bool all = false;     // check every package on the search path
  bool werror = false;  // warnings make the exit status 1 too
  OutputFormat format = OutputFormat::text;
  std::optional<std::string> target;   // check for this target (--target)
  std::vector<std::string> arguments;  // package files or package names
};

// The options, or nothing after a message on standard error for a command
// line that cannot be used (an unknown option, a bad --format value, or
// nothing to check).
std::optional<LintOptions> parse_lint_command_line(int argc, char** argv);
