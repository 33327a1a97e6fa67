// A whole run of the tool, start-up and query, through the same code as the
// program, over a small package tree made from the input:
//
//   WORD WORD ...       the first line: the command-line words, split at
//                       blanks (at most eight); a word NAME=VALUE that names
//                       one of the environment variables below sets it
//   @@ RELATIVE/PATH    then up to three files, each after a line like this
//   CONTENT
//
// The run starts in a scratch directory whose directories "a" and "b" are
// the search path, so "@@ a/foo.qx" is the package foo, and "@@ c/x.qx" is
// found only by its path. Whatever the input, the run ends with status 0 or
// 1 or in a fatal message, and a second run of the same input in the same
// process, after reset_quarnix_state, prints the same.
//
// Inputs that are skipped: words that ask for --help (it prints and exits),
// file names that leave the scratch directory, and inputs whose requirements
// take too long to follow. A package name is loaded once, however often it
// is required, and its closure costs the requirements it names, cycles or
// not. But a file name is parsed again at every mention (unless that file is
// being loaded further up, which ends a loop), so files that name files
// several times each are parsed exponentially often: an input whose files
// would be parsed more than a few dozen times is skipped. Under --debug the
// trace is the walk over every path of each closure, exponential in the
// number of times the same packages are required (Requires: b b b ... in a,
// Requires: c c c ... in b): there every mention of a requirement counts, and
// an input with more than a few dozen is skipped.
#include <glib.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli.h"
#include "diagnostics.h"
#include "fuzz_support.h"
#include "module_list.h"
#include "package.h"
#include "package_file.h"
#include "process_state.h"
#include "query.h"
#include "registry.h"
#include "search_path.h"

namespace {

constexpr std::size_t max_words = 8;
constexpr std::size_t max_files = 3;
constexpr int max_parses = 64;
constexpr int max_mentions = 64;  // under --debug
constexpr int max_depth = 12;

// What a word NAME=VALUE may set; QUARNIX_PATH only to relative directories.
constexpr const char* settable_variables[] = {
    "QUARNIX_PATH",
    "QUARNIX_DISABLE_UNINSTALLED",
    "QUARNIX_SYSROOT_DIR",
    "QUARNIX_TOP_BUILD_DIR",
    "QUARNIX_DEBUG_SPEW",
    "QUARNIX_SYSTEM_INCLUDE_PATH",
    "QUARNIX_SYSTEM_LIBRARY_PATH",
    "QUARNIX_ALLOW_SYSTEM_CFLAGS",
    "QUARNIX_ALLOW_SYSTEM_LIBS",
    "C_INCLUDE_PATH",
    "QUARNIX_LOG",  // its value is replaced by a file in the scratch directory
};

const fuzz::ScratchDir& scratch() {
  static const fuzz::ScratchDir dir("query");
  return dir;
}

const std::string& scratch_real_path() {
  static const std::string path = [] {
    char resolved[PATH_MAX];
    fuzz::require(realpath(scratch().path().c_str(), resolved) != nullptr, "scratch resolves");
    return std::string(resolved);
  }();
  return path;
}

bool asks_for_help(const std::string& word) {
  if (word.starts_with("--")) return word.starts_with("--help");
  return word.size() > 1 && word[0] == '-' && word.find_first_of("h?") != std::string::npos;
}

// A relative path that stays inside the scratch directory.
bool stays_inside(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  for (std::string_view part : fuzz::split(path, "/", SIZE_MAX)) {
    if (part == "..") return false;
  }
  return path.find('\0') == std::string_view::npos;
}

bool is_settable(std::string_view name) {
  for (const char* variable : settable_variables) {
    if (name == variable) return true;
  }
  return false;
}

struct Request {
  std::vector<std::string> words{"quarnix"};
  std::vector<std::pair<std::string, std::string>> environment;
};

// The command line and the environment settings of the first line; none
// when a word asks for help or a setting would leave the scratch directory.
std::optional<Request> read_request(std::string_view line) {
  Request request;
  for (std::string_view field : fuzz::split(line, " ", max_words)) {
    std::string word(field.substr(0, field.find('\0')));
    if (word.empty()) continue;
    if (asks_for_help(word)) return std::nullopt;
    std::size_t equals = word.find('=');
    if (equals != std::string::npos && is_settable(word.substr(0, equals))) {
      std::string name = word.substr(0, equals);
      std::string value = word.substr(equals + 1);
      if (name == "QUARNIX_PATH") {
        for (std::string_view dir : fuzz::split(value, ":", SIZE_MAX)) {
          if (!dir.empty() && !stays_inside(dir)) return std::nullopt;
        }
      }
      if (name == "QUARNIX_LOG") value = scratch().path() + "/log";
      request.environment.emplace_back(name, value);
    } else {
      request.words.push_back(word);
    }
  }
  return request;
}

// Writes the files of the input; false when a name would leave the scratch
// directory or cannot be written.
bool write_files(fuzz::InputReader& input) {
  std::string_view files = input.rest();
  if (!files.starts_with("@@ ")) return true;
  files.remove_prefix(3);
  for (std::string_view section : fuzz::split(files, "\n@@ ", max_files)) {
    std::size_t line_end = section.find('\n');
    std::string_view name = section.substr(0, line_end);
    std::string_view content =
        line_end == std::string_view::npos ? std::string_view() : section.substr(line_end + 1);
    if (!stays_inside(name) || scratch().write(std::string(name), content).empty()) return false;
  }
  return true;
}

void set_environment(const Request& request) {
  for (const char* variable : settable_variables) unsetenv(variable);
  std::string dirs = scratch().path() + "/a:" + scratch().path() + "/b";
  setenv("QUARNIX_PATH", dirs.c_str(), 1);
  setenv("QUARNIX_LIBDIR", "", 1);
  for (const auto& [name, value] : request.environment) setenv(name.c_str(), value.c_str(), 1);
}

// Turns both diagnostics channels off for its lifetime.
class QuietChannels {
 public:
  QuietChannels() : debug_(want_debug_spew), errors_(want_verbose_errors) {
    want_debug_spew = FALSE;
    want_verbose_errors = FALSE;
  }
  ~QuietChannels() {
    want_debug_spew = debug_;
    want_verbose_errors = errors_;
  }
  QuietChannels(const QuietChannels&) = delete;
  QuietChannels& operator=(const QuietChannels&) = delete;

 private:
  gboolean debug_;
  gboolean errors_;
};

// Follows every requirement the way loading does, with every switch both
// ways: a package name is loaded once, a file name at every mention. Counts
// the files parsed (and under --debug, for the trace, the mentions), and
// refuses file names that resolve outside the scratch directory.
class LoadBound {
 public:
  explicit LoadBound(bool traced) : traced_(traced) {}

  bool within(const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
      if (!visit(root, 0)) return false;
    }
    return true;
  }

 private:
  bool visit(const std::string& name, int depth) {
    if (depth > max_depth || (traced_ && ++mentions_ > max_mentions)) return false;
    if (ends_in_dotqx(name)) return resolves_inside(name) && visit_file(name, depth);
    if (!names_.insert(name).second) return true;
    if (!name_ends_in_uninstalled(name) && !visit(name + "-uninstalled", depth + 1)) return false;
    for (const std::string& dir : search_dirs()) {
      std::string path = dir + "/" + name + ".qx";
      if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) && !visit_file(path, depth)) {
        return false;
      }
    }
    return true;
  }

  // A file being loaded further up the chain is not read again.
  bool visit_file(const std::string& path, int depth) {
    char resolved[PATH_MAX];
    std::string file = realpath(path.c_str(), resolved) ? resolved : path;
    if (!in_progress_.insert(file).second) return true;
    bool within = ++parses_ <= max_parses;
    for (const std::string& required : requirement_names(path)) {
      if (!within) break;
      within = visit(required, depth + 1);
    }
    in_progress_.erase(file);
    return within;
  }

  // A file name that does not resolve cannot be opened either.
  static bool resolves_inside(const std::string& name) {
    char resolved[PATH_MAX];
    if (realpath(name.c_str(), resolved) == nullptr) return true;
    return std::string_view(resolved).starts_with(scratch_real_path() + "/");
  }

  const std::vector<std::string>& requirement_names(const std::string& path) {
    auto [entry, added] = requirements_.try_emplace(path);
    if (!added) return entry->second;
    // The tool's own run prints what it finds; this look ahead stays quiet.
    QuietChannels quiet;
    for (int switches = 0; switches < 8; ++switches) {
      try {
        std::unique_ptr<Package> package = parse_package_file(
            path, {(switches & 1) != 0, (switches & 2) != 0, (switches & 4) != 0});
        if (!package) continue;
        for (const auto* list : {&package->requires_specs, &package->requires_private_specs}) {
          for (const Requirement& required : *list) entry->second.push_back(required.name.str());
        }
      } catch (const FatalError&) {
        // Loading ends at the same line; nothing after it is required.
      }
    }
    return entry->second;
  }

  bool traced_;
  int parses_ = 0;
  int mentions_ = 0;
  std::set<std::string> names_;
  std::set<std::string> in_progress_;
  std::map<std::string, std::vector<std::string>> requirements_;
};

std::vector<std::string> requested_names(const std::string& package_args) {
  std::vector<std::string> names;
  try {
    for (const Requirement& entry :
         parse_module_list(nullptr, package_args, "(command line arguments)")) {
      names.push_back(entry.name.str());
    }
  } catch (const FatalError&) {
    // The query ends at the same place, before anything is loaded.
  }
  return names;
}

// Standard output of one run, kept in memory.
class CapturedOutput {
 public:
  CapturedOutput() {
    fflush(stdout);
    fuzz::require(ftruncate(file(), 0) == 0 && lseek(file(), 0, SEEK_SET) == 0 &&
                      dup2(file(), STDOUT_FILENO) >= 0,
                  "standard output is captured");
  }
  std::string text() const {
    fflush(stdout);
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t n = pread(file(), buffer, sizeof buffer, at);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  static int file() {
    static const int fd = memfd_create("quarnix-stdout", 0);
    return fd;
  }
};

struct Outcome {
  int status = 0;
  std::string out;
  std::string fatal_message;  // the message, when the run ended in one
  bool operator==(const Outcome&) const = default;
};

// Start-up and query over the files as written, from a fresh state.
Outcome run(Request request) {
  reset_quarnix_state();
  set_environment(request);
  ScopedFatalThrow fatal_throws;
  CapturedOutput output;
  Outcome outcome;
  try {
    std::vector<char*> argv;
    for (std::string& word : request.words) argv.push_back(word.data());
    argv.push_back(nullptr);
    StartUp start = start_up(static_cast<int>(request.words.size()), argv.data());
    if (start.exit_status) {
      outcome.status = *start.exit_status;
    } else if (LoadBound(want_debug_spew).within(requested_names(start.package_args))) {
      outcome.status = run_query(start.package_args);
    }
  } catch (const FatalError& error) {
    outcome.status = error.status();
    outcome.fatal_message = error.what();
    fuzz::require_clear_message(outcome.fatal_message);
  }
  outcome.out = output.text();
  reset_quarnix_state();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_quiet_process();
  fuzz::require(chdir(scratch().path().c_str()) == 0, "the run starts in the scratch directory");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  std::optional<Request> request = read_request(input.until("\n"));
  if (!request) return 0;
  scratch().clear();
  if (!write_files(input)) return 0;
  Outcome first = run(*request);
  fuzz::require(first.status == 0 || first.status == 1, "the exit status is 0 or 1");
  // The same run again in the same process: the reset leaves nothing behind.
  fuzz::require(run(*request) == first, "a second run gives the same result");
  return 0;
}
