/*
 * Reports mistakes in the flags of compiler and linker fields, each tied to the line it stands on.
 * A ReadLine does not hold its flags but index ranges into package.cflags and package.libs, so the
 * checks walk the lines and slice the package's lists through cflags_of and libs_of. check_flags
 * needs only the lines, the package and the file system. check_libraries also needs a
 * LibrarySearch, which has to load the linker's default directories before its first lookup.
 */
#include "flag_checks.h"

#include <filesystem>
#include <map>
#include <set>
#include <span>

#include "flag_fields.h"
#include "line_reader.h"
#include "switches.h"
#include "verify.h"

namespace {

// The range is half-open: with cflags_begin 2 and cflags_end 5 the line owns flags 2, 3 and 4. The
// span points into package.cflags, so that list must not change while the span is in use.
std::span<const Flag> cflags_of(const ReadLine& line, const Package& package) {
  return std::span(package.cflags).subspan(line.cflags_begin, line.cflags_end - line.cflags_begin);
}

std::span<const Flag> libs_of(const ReadLine& line, const Package& package) {
  return std::span(package.libs).subspan(line.libs_begin, line.libs_end - line.libs_begin);
}

// The flags of a line, the escapes for the shell taken out again: what the
// compiler or linker receives as the argument after the two-byte prefix.
std::string flag_argument(const Flag& flag) {
  std::string argument;
  for (std::size_t i = 2; i < flag.text.size(); ++i) {
    if (flag.text[i] == '\\' && i + 1 < flag.text.size()) ++i;
    argument += flag.text[i];
  }
  return argument;
}

// The directory of an -I or -L flag as quarnix prints it: behind the
// sysroot, when one is set.
std::string flag_directory(const Flag& flag) {
  return switches.qxsysrootdir.value_or("") + flag_argument(flag);
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

void check_empty_fields(const std::vector<ReadLine>& lines, FindingList& out) {
  for (const ReadLine& line : lines) {
    // A line with a fatal condition is reported by check_line_syntax, so it is not called empty as
    // well.
    if (!is_flag_field_line(line) || line.fatal_message) continue;
    if (line.cflags_begin != line.cflags_end || line.libs_begin != line.libs_end) continue;
    out.add(line.number, Check::empty_flag_field, "empty " + line.parts.keyword + " field");
  }
}

void check_misplaced_flags(const std::vector<ReadLine>& lines, const Package& package,
                           FindingList& out) {
  for (const ReadLine& line : lines) {
    for (const Flag& flag : cflags_of(line, package)) {
      // Tests the text and not flag.kind, so -Wl,-rpath,/opt/lib is caught just as -lfoo is.
      if (!starts_with_any(flag.text, {"-l", "-L", "-Wl,"})) continue;
      out.add(line.number, Check::linker_flag_in_cflags,
              "linker flag '" + flag.text + "' in " + line.parts.keyword);
    }
  }
  // A second pass keeps the findings grouped by check: those for linker flags in Cflags all come
  // before the first compiler flag in Libs.
  for (const ReadLine& line : lines) {
    for (const Flag& flag : libs_of(line, package)) {
      if (!starts_with_any(flag.text, {"-I", "-D"})) continue;
      out.add(line.number, Check::compiler_flag_in_libs,
              "compiler flag '" + flag.text + "' in " + line.parts.keyword);
    }
  }
}

// The -I flags of Cflags lines and the -L flags of Libs lines, with their line.
template <typename Visit>
void for_each_directory_flag(const std::vector<ReadLine>& lines, const Package& package,
                             Visit visit) {
  for (const ReadLine& line : lines) {
    for (const Flag& flag : cflags_of(line, package)) {
      if (flag.kind == CFLAGS_I) visit(line, flag);
    }
    for (const Flag& flag : libs_of(line, package)) {
      if (flag.kind == LIBS_L) visit(line, flag);
    }
  }
}

const char* directory_kind(const Flag& flag) {
  return flag.kind == CFLAGS_I ? "include" : "library";
}

// How often the author wrote each directory of an -I or -L word without a
// variable in it: the raw value of the line split as the field is.
std::map<std::string, int> literal_directories(const ReadLine& line) {
  std::map<std::string, int> dirs;
  std::vector<std::string> words;
  // A value that cannot be split gives an empty map, and check_system_directories then reports
  // nothing for the line.
  if (!split_shell_words(line.parts.value, words)) return dirs;
  for (const std::string& word : words) {
    std::string_view trimmed = trim_view(word);
    if (trimmed.find('$') != trimmed.npos) continue;
    // The key is the text after the prefix, and repeats add up: -I/usr/include written twice gives
    // a count of 2 for /usr/include.
    if (trimmed.starts_with("-I") || trimmed.starts_with("-L"))
      ++dirs[std::string(trimmed.substr(2))];
  }
  return dirs;
}

// A system directory is reported where the author wrote it out, once for
// each time: through a variable (-I${includedir} with includedir=/usr/include)
// it is what the variable happens to hold, which the file cannot and need
// not avoid.
void check_system_directories(const std::vector<ReadLine>& lines, const Package& package,
                              FindingList& out) {
  const ReadLine* counted_line = nullptr;
  std::map<std::string, int> written_out;
  for_each_directory_flag(lines, package, [&](const ReadLine& line, const Flag& flag) {
    if (!is_removed_system_flag(flag)) return;
    // The counts are made at the first dropped flag of a line and used up by the later ones;
    // making them again for each flag would bring back what was already spent. Lines are told
    // apart by address, so the vector must not change during the walk.
    if (counted_line != &line) written_out = literal_directories(line);
    counted_line = &line;
    auto written = written_out.find(flag_argument(flag));
    if (written == written_out.end() || written->second == 0) return;
    // With includedir=/usr/include, a line holding the dropped flags -I/usr/include and
    // -I${includedir} starts at 1: the first flag is reported and lowers the count to 0, the
    // second is passed over.
    --written->second;
    out.add(line.number, Check::system_directory,
            "'" + flag.text + "' names a system " + directory_kind(flag) +
                " directory, which quarnix drops");
  });
}

void check_missing_directories(const std::vector<ReadLine>& lines, const Package& package,
                               FindingList& out) {
  for_each_directory_flag(lines, package, [&](const ReadLine& line, const Flag& flag) {
    // With an empty argument the lookup would test the sysroot itself, or an empty path.
    if (is_removed_system_flag(flag) || flag_argument(flag).empty()) return;
    std::string dir = flag_directory(flag);
    std::error_code ignored;
    // This overload does not throw: a path that cannot be examined gives false and is reported
    // like a missing one.
    if (std::filesystem::is_directory(dir, ignored)) return;
    out.add(line.number, Check::missing_directory,
            std::string(directory_kind(flag)) + " directory '" + dir + "' does not exist");
  });
}

std::string not_found_message(const Flag& flag, std::string_view name) {
  std::vector<std::string> files = library_file_names(name);
  // library_file_names gives one name for a :FILE argument and two otherwise, so files[1] exists
  // whenever it is read.
  std::string wanted = files.size() == 1 ? files[0] : files[0] + " or " + files[1];
  return "library '" + flag.text + "' not found: no " + wanted +
         " in the -L directories or the linker's default directories";
}

bool has_library_flags(const std::vector<ReadLine>& lines, const Package& package) {
  for (const ReadLine& line : lines) {
    for (const Flag& flag : libs_of(line, package)) {
      if (flag.kind == LIBS_l) return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> own_link_dirs(const Package& package) {
  std::vector<std::string> dirs;
  for (const Flag& flag : package.libs) {
    if (flag.kind == LIBS_L && !is_removed_system_flag(flag)) dirs.push_back(flag_directory(flag));
  }
  return dirs;
}

void check_flags(const std::vector<ReadLine>& lines, const Package& package, FindingList& out) {
  check_empty_fields(lines, out);
  check_misplaced_flags(lines, package, out);
  check_system_directories(lines, package, out);
  check_missing_directories(lines, package, out);
}

void check_libraries(const std::vector<ReadLine>& lines, Package& package, bool static_libs,
                     LibrarySearch& libraries, FindingList& out) {
  // Comes before knows_default_dirs because that may start the compiler, which a package without
  // -l flags does not need.
  if (!has_library_flags(lines, package)) return;
  // This call also loads the default directories that finds looks in, so it must stay ahead of the
  // loop.
  if (!libraries.knows_default_dirs()) return;
  for (const ReadLine& line : lines) {
    if (!static_libs && is_field_line(line, {"Libs.private"})) continue;
    // Made anew for each line: a missing -lfoo written twice on one line gives one finding, on two
    // lines two.
    std::set<std::string> reported;
    for (const Flag& flag : libs_of(line, package)) {
      std::string name = flag_argument(flag);
      if (flag.kind != LIBS_l || name.empty() || reported.contains(flag.text.str())) continue;
      if (libraries.finds(package, name)) continue;
      reported.insert(flag.text.str());
      out.add(line.number, Check::library_not_found, not_found_message(flag, name));
    }
  }
}
