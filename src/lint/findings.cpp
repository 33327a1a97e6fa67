/*
 * Holds the fixed table of checks and renders findings from it as text or JSON. A finding carries
 * only its Check value; severity and printed name are looked up in the table when output is
 * produced, and CheckSelection takes its defaults from the same rows. Both depend on the enum
 * value being the row number. Neither output function sorts or filters, so findings appear in the
 * order given, and sort_findings has to run first where file and line order is wanted.
 */
#include "findings.h"

#include <algorithm>
#include <cstdio>

#include "json_text.h"

namespace {

// Rows must stand in exactly the order of the Check enumerators, with none left out. A new check
// goes at the same position in both places; a shifted row would give later checks the wrong name,
// severity and default without any error.
const std::vector<CheckInfo> checks = {
    {Check::unreadable_file, "unreadable-file", Severity::error, true, "the file cannot be opened"},
    {Check::package_not_found, "package-not-found", Severity::error, true,
     "a package named on the command line is not on the search path"},
    {Check::undefined_variable, "undefined-variable", Severity::error, true,
     "a value refers to a variable defined nowhere before it"},
    {Check::duplicate_variable, "duplicate-variable", Severity::error, true,
     "a variable is defined twice"},
    {Check::repeated_field, "repeated-field", Severity::error, true,
     "a field that may occur once occurs twice"},
    {Check::bad_requirement_list, "bad-requirement-list", Severity::error, true,
     "a requirement list that cannot be read"},
    {Check::bad_flag_field, "bad-flag-field", Severity::error, true,
     "a flag field that cannot be split into words"},
    {Check::unknown_keyword, "unknown-keyword", Severity::warning, true,
     "a field quarnix does not know, which it ignores"},
    {Check::ignored_line, "ignored-line", Severity::warning, true,
     "a line that is neither a field nor a variable"},
    {Check::overridden_field, "overridden-field", Severity::warning, true,
     "a Requires or Requires.private line replaces an earlier one"},
    {Check::empty_flag_field, "empty-flag-field", Severity::note, false,
     "a flag field with nothing in it"},
    {Check::linker_flag_in_cflags, "linker-flag-in-cflags", Severity::warning, true,
     "-l, -L or -Wl, in Cflags"},
    {Check::compiler_flag_in_libs, "compiler-flag-in-libs", Severity::warning, true,
     "-I or -D in Libs or Libs.private"},
    {Check::system_directory, "system-directory", Severity::warning, true,
     "a system directory written in an -I or -L flag, which quarnix drops"},
    {Check::missing_directory, "missing-directory", Severity::warning, true,
     "an -I or -L directory that does not exist"},
    {Check::missing_field, "missing-field", Severity::error, true,
     "no Name, Version or Description"},
    {Check::missing_requirement, "missing-requirement", Severity::error, true,
     "a required package is not found"},
    {Check::broken_requirement, "broken-requirement", Severity::error, true,
     "a required package, or one it requires, cannot be loaded"},
    {Check::version_mismatch, "version-mismatch", Severity::error, true,
     "a required package is not of the version asked for"},
    {Check::conflict, "conflict", Severity::error, true,
     "a package of the dependency closure is in Conflicts"},
    {Check::requirement_cycle, "requirement-cycle", Severity::warning, true,
     "the requirements lead back to the package"},
    {Check::required_twice, "required-twice", Severity::warning, true,
     "a package is in both Requires and Requires.private"},
    {Check::library_not_found, "library-not-found", Severity::warning, true,
     "a -l library of Libs (and with --static of Libs.private) the linker would not find"},
    {Check::unused_variable, "unused-variable", Severity::note, false,
     "a variable that nothing in the file refers to"},
    {Check::unknown_sysroot_mode, "unknown-sysroot-mode", Severity::error, true,
     "a target file's SysrootMode is neither classic nor paths"},
    {Check::misnamed_target_file, "misnamed-target-file", Severity::warning, true,
     "a target file under a name the tool never looks up"},
};

}  // namespace

const std::vector<CheckInfo>& all_checks() { return checks; }

// Indexes directly instead of searching: Check::undefined_variable has the value 2 and so gets the
// third row. There is no range check, so the value must be a real enumerator.
const CheckInfo& check_info(Check check) { return checks[static_cast<std::size_t>(check)]; }

// The match is exact, including case and hyphens. An unknown name gives an empty result, which the
// caller has to test before using it.
std::optional<Check> find_check(std::string_view name) {
  for (const CheckInfo& info : checks) {
    if (name == info.name) return info.check;
  }
  return std::nullopt;
}

const char* severity_name(Severity severity) {
  switch (severity) {
    case Severity::error: return "error";
    case Severity::warning: return "warning";
    case Severity::note: return "note";
  }
  // Reached only for a value outside the enumerators. The switch has no default, so compilers that
  // warn about unhandled enumerators can point here when a severity is added.
  return "";
}

// Pushes one entry per row in table order, which is what lets includes and set use the Check value
// as an index.
CheckSelection::CheckSelection() {
  for (const CheckInfo& info : checks) on_.push_back(info.on_by_default);
}

std::string checks_as_text(const CheckSelection& selection) {
  std::size_t width = 0;
  // The name column follows the longest name, so adding a check needs no change to the layout.
  for (const CheckInfo& info : checks) width = std::max(width, std::string_view(info.name).size());
  std::string out;
  for (const CheckInfo& info : checks) {
    std::string name = info.name;
    std::string severity = severity_name(info.severity);
    // Padding by resize fills with blanks. The longest names have 21 characters, so the severity
    // starts after 23 characters, the state after 32 and the summary after 37.
    name.resize(width + 2, ' ');
    // Nine leaves two blanks after "warning", the longest severity name. A longer name would be
    // cut here, since resize also shortens.
    severity.resize(9, ' ');
    out += name + severity + (selection.includes(info.check) ? "on   " : "off  ") + info.summary +
           "\n";
  }
  return out;
}

std::string without_line_end(std::string message) {
  // Removes one line feed at most: a message ending in two keeps the first, and an empty message
  // is returned as it is.
  if (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

void sort_findings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.file != b.file) return a.file < b.file;
    return a.line < b.line;
  });
}

std::string findings_as_text(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& finding : findings) {
    const CheckInfo& info = check_info(finding.check);
    // Gives, for example, "a.qx:4: error: MESSAGE [duplicate-variable]". The message is inserted
    // unchanged, so a line end inside it would split the finding over two lines; without_line_end
    // removes a final one.
    out += finding.file + ":" + std::to_string(finding.line) + ": " + severity_name(info.severity) +
           ": " + finding.message + " [" + info.name + "]\n";
  }
  return out;
}

std::string findings_as_json(const std::vector<Finding>& findings) {
  // Handled apart because the general path would put a line break between the brackets.
  if (findings.empty()) return "[]\n";
  std::string out = "[\n";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& finding = findings[i];
    const CheckInfo& info = check_info(finding.check);
    // File and message can hold any text, so they go through json_quote, which also supplies their
    // quotation marks. Severity and check names come from fixed strings of lower-case letters and
    // hyphens and need no escaping. The line is written as a bare number.
    out += "  {\"file\": " + json_quote(finding.file, InvalidByteForm::latin1) +
           ", \"line\": " + std::to_string(finding.line) + ", \"severity\": \"" +
           severity_name(info.severity) + "\", \"check\": \"" + info.name +
           "\", \"message\": " + json_quote(finding.message, InvalidByteForm::latin1) + "}";
    // JSON allows no comma after the last element, so the final object gets only the line end.
    out += i + 1 < findings.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}
