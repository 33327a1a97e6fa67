// What quarnix-lint reports: findings, each tied to a file and a physical
// line and named by the check that found it, and the two output forms
// (compiler-style lines and a JSON array).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An error makes quarnix fail on the package; a warning is a mistake that
// still parses; a note is worth knowing but often meant (--werror leaves
// notes alone).
enum class Severity { error, warning, note };

// Every check, in the order in which they run on a file; findings on the
// same line keep this order.
enum class Check {
  unreadable_file,
  package_not_found,
  undefined_variable,
  duplicate_variable,
  repeated_field,
  bad_requirement_list,
  bad_flag_field,
  unknown_keyword,
  ignored_line,
  overridden_field,
  empty_flag_field,
  linker_flag_in_cflags,
  compiler_flag_in_libs,
  system_directory,
  missing_directory,
  missing_field,
  missing_requirement,
  broken_requirement,
  version_mismatch,
  conflict,
  requirement_cycle,
  required_twice,
  library_not_found,
  unused_variable,
  unknown_sysroot_mode,
  misnamed_target_file,
};

struct CheckInfo {
  Check check;
  const char* name;  // short kebab-case name, printed after each finding
  Severity severity;
  bool on_by_default;   // the others run only when --enable names them
  const char* summary;  // what it finds, for --list-checks
};

// Every check with its name and severity, in enum order.
const std::vector<CheckInfo>& all_checks();
const CheckInfo& check_info(Check check);

// The check of that name, or nothing.
std::optional<Check> find_check(std::string_view name);

// "error", "warning" or "note".
const char* severity_name(Severity severity);

// Which checks run, by check; the others' findings are left out.
class CheckSelection {
 public:
  CheckSelection();  // the checks that are on by default
  bool includes(Check check) const { return on_[static_cast<std::size_t>(check)]; }
  void set(Check check, bool on) { on_[static_cast<std::size_t>(check)] = on; }
  void set_all(bool on) { on_.assign(on_.size(), on); }

 private:
  std::vector<bool> on_;
};

// One line per check: name, severity, "on" or "off" as selected, summary.
std::string checks_as_text(const CheckSelection& selection);

struct Finding {
  std::string file;  // the package file as named (or the package name not found)
  int line = 0;      // where the logical line starts; 0 for the file as a whole
  Check check;
  std::string message;
};

// A message of the tool without its final line end.
std::string without_line_end(std::string message);

// Orders by file (byte order), then line; findings of one line keep their
// order.
void sort_findings(std::vector<Finding>& findings);

// "FILE:LINE: SEVERITY: MESSAGE [CHECK]", one finding a line.
std::string findings_as_text(const std::vector<Finding>& findings);

// A JSON array with one object per finding (keys file, line, severity,
// check, message), one object a line; "[]" when there is none.
std::string findings_as_json(const std::vector<Finding>& findings);
