#include "target_checks.h"

#include <glib.h>

#include <vector>

#include "platform.h"
#include "reader.h"
#include "target.h"
#include "triplet.h"

namespace {

std::vector<std::string_view> target_keywords() {
  std::vector<std::string_view> keywords;
  for (const TargetSettingRow& row : target_settings) keywords.push_back(row.keyword);
  return keywords;
}

// The line of the field that gave a setting its value, or 0.
int line_of(const std::vector<ReadLine>& lines, TargetSetting setting) {
  // The enum value is the index into target_settings, so the rows of that table must keep the
  // order of the enum.
  std::string_view keyword = target_settings[static_cast<std::size_t>(setting)].keyword;
  // The first good line wins here, whereas last_good_field_line takes the last one.
  for (const ReadLine& line : lines) {
    if (line.parts.kind == LineKind::field && line.parts.keyword == keyword &&
        !line.fatal_message) {
      return line.number;
    }
  }
  return 0;
}

void check_mode(const std::vector<ReadLine>& lines, const TargetValues& values, FindingList& out) {
  const std::optional<std::string>& mode = at(values, TargetSetting::sysroot_mode);
  if (mode && !parse_sysroot_mode(*mode)) {
    out.add(line_of(lines, TargetSetting::sysroot_mode), Check::unknown_sysroot_mode,
            "unknown sysroot mode '" + *mode + "': it is classic or paths");
  }
}

// The sysroot and each directory of the search path should exist.
void check_directories(const std::vector<ReadLine>& lines, const TargetValues& values,
                       FindingList& out) {
  auto report_missing = [&](TargetSetting setting, const std::string& dir, const char* what) {
    // An empty sysroot or search path element names no directory to test and is passed over.
    if (dir.empty() || g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) return;
    out.add(line_of(lines, setting), Check::missing_directory,
            std::string(what) + " '" + dir + "' does not exist");
  };
  if (const auto& sysroot = at(values, TargetSetting::sysroot)) {
    report_missing(TargetSetting::sysroot, *sysroot, "sysroot");
  }
  if (const auto& path = at(values, TargetSetting::search_path)) {
    for (const std::string& dir : split_fields(*path, ":")) {
      report_missing(TargetSetting::search_path, dir, "search directory");
    }
  }
}

// The tool looks a target up as NAME.target, NAME in its canonical form.
void check_file_name(const std::string& path, FindingList& out) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  std::string name = path.substr(path.rfind('/') + 1);
  // Relies on the path ending in ".target", as names_target_file requires; a shorter name would
  // make the subtraction wrap. "sdk/arm.target" leaves "arm".
  name.resize(name.size() - std::string_view(".target").size());
  std::optional<std::string> canonical = canonical_target_name(name);
  if (!canonical) {
    out.add(0, Check::misnamed_target_file,
            "'" + name + "' can name no target: the tool never reads this file");
  } else if (*canonical != name) {
    out.add(0, Check::misnamed_target_file,
            "the target '" + name + "' is looked up as '" + *canonical +
                ".target': the tool never reads this file");
  }
}

}  // namespace

bool names_target_file(const std::string& argument) {
  // The size test keeps a bare ".target", which has no name before the ending, from counting as a
  // target file.
  return argument.ends_with(".target") && argument.size() > std::string_view(".target").size();
}

void check_target_file(const std::string& path, FindingList& out) {
  // Filled by the handler during read_for_lint, so it is complete only after that call returns.
  TargetValues values;
  ReadFile file =
      read_for_lint(path, [&](Package& holder, const char* text, const std::string& at) {
        read_target_line(holder, text, at, values);
      });
  if (!file.package) {
    out.add(0, Check::unreadable_file, file.open_error);
    return;
  }
  check_file_name(path, out);
  for (const ReadLine& line : file.lines) check_line_syntax(line, target_keywords(), out);
  check_mode(file.lines, values, out);
  check_directories(file.lines, values, out);
  check_unused_variables(file.lines, out);
}
