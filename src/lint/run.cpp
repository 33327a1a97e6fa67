#include "run.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_set>

#include "active_target.h"
#include "build_config.h"
#include "cycles.h"
#include "diagnostics.h"
#include "environment.h"
#include "flag_checks.h"
#include "libraries.h"
#include "line_checks.h"
#include "loader.h"
#include "output.h"
#include "process_state.h"
#include "reader.h"
#include "registry.h"
#include "requirements.h"
#include "switches.h"
#include "target_checks.h"

namespace {

// One package file to check, and the key quarnix would load it under.
struct LintTarget {
  std::string path;
  std::string key;
  bool target_file = false;  // a FILE.target, checked as such
};

// The state quarnix starts a request for --exists in (for the target, when
// one is given): the environment read,
// Requires and Requires.private followed, the search directories indexed.
// Checking a file changes nothing of it but the packages loaded.
void start_up_as_for_exists(const std::optional<std::string>& target) {
  reset_process_state();
  if (target) select_target(*target);
  read_environment();
  enable_requires_private();
  package_init();
}

// An argument that names a file rather than a package.
bool names_file(const std::string& argument) {
  std::error_code ignored;
  return ends_in_dotqx(argument) || std::filesystem::is_regular_file(argument, ignored);
}

// Like the key of a package named by its file; a path without the ".qx"
// ending keeps its whole last part.
std::string key_for_path(const std::string& path) {
  if (ends_in_dotqx(path)) return package_key_for_file(path);
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash);
}

// A package name as quarnix finds it: its uninstalled variant when a load
// would prefer that, else the indexed file.
std::optional<LintTarget> find_named(const std::string& name) {
  std::optional<IndexedFile> found = indexed_file_for_name(name);
  if (!found) return std::nullopt;
  return LintTarget{std::move(found->path), std::move(found->key)};
}

std::vector<LintTarget> indexed_targets() {
  std::vector<LintTarget> targets;
  package_locations().for_each([&](const char* stem, const char* path) {
    targets.push_back({path, stem});
  });
  std::sort(targets.begin(), targets.end(),
            [](const LintTarget& a, const LintTarget& b) { return a.key < b.key; });
  return targets;
}

// The files to check, each once; names that are not found become findings.
std::vector<LintTarget> resolve_targets(const LintOptions& options, std::vector<Finding>& out) {
  std::vector<LintTarget> targets;
  if (options.all) targets = indexed_targets();
  for (const std::string& argument : options.arguments) {
    if (names_target_file(argument)) {
      targets.push_back({argument, "", true});
    } else if (names_file(argument)) {
      targets.push_back({argument, key_for_path(argument)});
    } else if (std::optional<LintTarget> found = find_named(argument)) {
      targets.push_back(*found);
    } else if (argument != "quarnix") {  // the virtual package has no file to check
      out.push_back({argument, 0, Check::package_not_found, "No package '" + argument + "' found"});
    }
  }
  std::set<std::string> seen;
  std::erase_if(targets,
                [&](const LintTarget& target) { return !seen.insert(target.path).second; });
  return targets;
}

bool any_error(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) {
    return check_info(finding.check).severity == Severity::error;
  });
}

// What the checks keep from file to file: what the library search learnt,
// the packages walked for requirements by file name, and the files whose
// findings wait for the cycle check, which is computed for many files at
// once: until the next file has to start afresh, or the last file.
struct RunState {
  LibrarySearch libraries{own_link_dirs};
  std::unordered_set<const Package*> walked;
  RequirementCycles cycles;
  std::deque<FindingList> waiting;  // stays in place for the cycle check
};

bool names_a_file(const std::vector<Requirement>& entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [](const Requirement& entry) { return ends_in_dotqx(entry.name); });
}

// Whether a package of the closure of package that was not walked before
// names a requirement by its file name. What such a requirement loads
// depends on the chain of loads in progress (the load of the same file up
// the chain, if any, gives its package), so another file's check would not
// find the package as a new run loads it. Once one is met the next file
// starts afresh, so a package walked before names none: each is walked once.
bool names_files_in_closure(Package& package, std::unordered_set<const Package*>& walked) {
  bool names_files = false;
  std::vector<Package*> pending{&package};
  while (!pending.empty()) {
    Package* member = pending.back();
    pending.pop_back();
    if (!walked.insert(member).second) continue;
    names_files = names_files || names_a_file(member->requires_specs) ||
                  names_a_file(member->requires_private_specs);
    pending.insert(pending.end(), member->requires_private.begin(), member->requires_private.end());
  }
  return names_files;
}

// Adds the findings of the selected checks to all.
void keep_selected(const std::vector<Finding>& findings, const LintOptions& options,
                   std::vector<Finding>& all) {
  std::copy_if(findings.begin(), findings.end(), std::back_inserter(all),
               [&](const Finding& finding) { return options.checks.includes(finding.check); });
}

// Completes the findings of the waiting files with their cycles and keeps
// the selected ones (the report sorts them). The packages they loaded must
// still be loaded.
void finish_waiting_files(RunState& state, const LintOptions& options, std::vector<Finding>& all) {
  state.cycles.report();
  for (const FindingList& out : state.waiting) keep_selected(out.findings, options, all);
  state.waiting.clear();
}

// Checks one file. The packages its check loads stay loaded for the next
// file, which finds them as a new run would load them: each was read from
// the same file, completely, and the one checked reads as quarnix reads it.
// After an error that no longer holds (a package may be cached half loaded,
// or as the checker read it past a line that stops quarnix), nor after a
// requirement by file name, so the next file starts afresh. Checking every
// package of a deep graph thus reads each file about once, not once for
// every package above it.
// The findings of the checks that are not selected are left out only when
// they are kept, after the error test: a package loaded by a check still has
// to be forgotten after an error of a check that is off.
void lint_target(const LintTarget& target, const LintOptions& options, RunState& state,
                 std::vector<Finding>& all) {
  if (target.target_file) {
    FindingList out{target.path, {}};
    check_target_file(target.path, out);
    keep_selected(out.findings, options, all);
    return;
  }
  FindingList& out = state.waiting.emplace_back(FindingList{target.path, {}});
  bool start_afresh = false;
  ReadFile file = read_for_lint(target.path);
  if (!file.package) {
    out.add(0, Check::unreadable_file, file.open_error);
  } else {
    complete_loaded_package(*file.package, target.path, target.key, std::nullopt);
    check_lines(file.lines, out);
    check_flags(file.lines, *file.package, out);
    check_missing_fields(file.lines, *file.package, out);
    Package* package = cache_package(std::move(file.package));
    check_requirements(file.lines, *package, target.path, state.cycles, out);
    if (options.checks.includes(Check::library_not_found)) {
      check_libraries(file.lines, *package, options.static_libs, state.libraries, out);
    }
    check_unused_variables(file.lines, out);
    start_afresh = names_files_in_closure(*package, state.walked);
  }
  if (start_afresh || any_error(out.findings)) {
    finish_waiting_files(state, options, all);
    forget_loaded_packages();
    state.libraries.forget_packages();
    state.walked.clear();
  } else if (!state.cycles.waits_for(out)) {
    keep_selected(out.findings, options, all);
    state.waiting.pop_back();
  }
}

void write_report(const std::vector<Finding>& findings, OutputFormat format) {
  std::string report =
      format == OutputFormat::json ? findings_as_json(findings) : findings_as_text(findings);
  output_write(report);
}

}  // namespace

std::vector<Finding> lint_packages(const LintOptions& options) {
  std::vector<Finding> findings;
  RunState state;
  start_up_as_for_exists(options.target);
  std::vector<LintTarget> targets = resolve_targets(options, findings);
  std::erase_if(findings,
                [&](const Finding& finding) { return !options.checks.includes(finding.check); });
  for (const LintTarget& target : targets) lint_target(target, options, state, findings);
  finish_waiting_files(state, options, findings);
  reset_process_state();
  sort_findings(findings);
  return findings;
}

int lint_exit_status(const std::vector<Finding>& findings, bool werror) {
  bool failed = std::any_of(findings.begin(), findings.end(), [&](const Finding& finding) {
    Severity severity = check_info(finding.check).severity;
    return severity == Severity::error || (werror && severity == Severity::warning);
  });
  return failed ? 1 : 0;
}

// A report that could not be written fails the run like an error found:
// status 1, with one message on standard error.
int run_lint(int argc, char** argv) {
  set_output_program("quarnix-lint");
  end_on_out_of_memory("quarnix-lint");
  occupy_closed_standard_descriptors();
  wait_on_nonblocking_standard_output();
  close_standard_output_at_exit();
  std::optional<LintOptions> options = parse_lint_command_line(argc, argv);
  if (!options) return 2;
  int status = 0;
  switch (options->action) {
    case LintAction::version: output_write(QUARNIX_VERSION "\n"); break;
    case LintAction::list_checks: output_write(checks_as_text(options->checks)); break;
    case LintAction::check: {
      std::vector<Finding> findings = lint_packages(*options);
      write_report(findings, options->format);
      status = lint_exit_status(findings, options->werror);
      break;
    }
  }
  return close_standard_output() ? status : 1;
}
