#include "findings.h"

#include <algorithm>
#include <cstdio>

#include "json_text.h"

namespace {

const std::vector<CheckInfo> checks = {
    {Check::unreadable_file, "unreadable-file", Severity::error},
    {Check::package_not_found, "package-not-found", Severity::error},
    {Check::undefined_variable, "undefined-variable", Severity::error},
    {Check::duplicate_variable, "duplicate-variable", Severity::error},
    {Check::repeated_field, "repeated-field", Severity::error},
    {Check::bad_requirement_list, "bad-requirement-list", Severity::error},
    {Check::bad_flag_field, "bad-flag-field", Severity::error},
    {Check::unknown_keyword, "unknown-keyword", Severity::warning},
    {Check::ignored_line, "ignored-line", Severity::warning},
    {Check::overridden_field, "overridden-field", Severity::warning},
    {Check::empty_flag_field, "empty-flag-field", Severity::warning},
    {Check::linker_flag_in_cflags, "linker-flag-in-cflags", Severity::warning},
    {Check::compiler_flag_in_libs, "compiler-flag-in-libs", Severity::warning},
    {Check::system_directory, "system-directory", Severity::warning},
    {Check::missing_directory, "missing-directory", Severity::warning},
    {Check::missing_field, "missing-field", Severity::error},
    {Check::missing_requirement, "missing-requirement", Severity::error},
    {Check::broken_requirement, "broken-requirement", Severity::error},
    {Check::version_mismatch, "version-mismatch", Severity::error},
    {Check::conflict, "conflict", Severity::error},
    {Check::requirement_cycle, "requirement-cycle", Severity::warning},
    {Check::required_twice, "required-twice", Severity::warning},
    {Check::library_not_found, "library-not-found", Severity::warning},
    {Check::unused_variable, "unused-variable", Severity::warning},
};

const char* severity_text(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

}  // namespace

const std::vector<CheckInfo>& all_checks() { return checks; }

const CheckInfo& check_info(Check check) { return checks[static_cast<std::size_t>(check)]; }

std::string without_line_end(std::string message) {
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
    out += finding.file + ":" + std::to_string(finding.line) + ": " + severity_text(info.severity) +
           ": " + finding.message + " [" + info.name + "]\n";
  }
  return out;
}

std::string findings_as_json(const std::vector<Finding>& findings) {
  if (findings.empty()) return "[]\n";
  std::string out = "[\n";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& finding = findings[i];
    const CheckInfo& info = check_info(finding.check);
    out += "  {\"file\": " + json_quote(finding.file, InvalidByteForm::latin1) +
           ", \"line\": " + std::to_string(finding.line) + ", \"severity\": \"" +
           severity_text(info.severity) + "\", \"check\": \"" + info.name +
           "\", \"message\": " + json_quote(finding.message, InvalidByteForm::latin1) + "}";
    out += i + 1 < findings.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}
