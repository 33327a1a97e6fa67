/*
 * Turns the reader's record of each line into findings about the lines themselves, as opposed to
 * the flags in them. check_lines carries one table of earlier requirement lines through the whole
 * file, so lines must be passed in file order. check_missing_fields compares the package with the
 * lines, and check_unused_variables collects definitions and uses in one pass and reports after
 * it.
 */
#include "line_checks.h"

#include <algorithm>
#include <unordered_map>

#include "suggestion.h"
#include "substitution.h"
#include "variables.h"

namespace {

std::string unknown_keyword_message(const std::string& keyword,
                                    const std::vector<std::string_view>& keywords) {
  std::string message = "unknown keyword '" + keyword + "'";
  if (auto meant = closest_word(keyword, keywords)) {
    message += " (did you mean '" + *meant + "'?)";
  }
  return message;
}

// The line number of the last good Requires (or Requires.private) line seen
// so far, by keyword.
using LastLines = std::unordered_map<std::string, int>;

void check_replaced_list(const ReadLine& line, LastLines& last, FindingList& out) {
  if (!is_field_line(line, {"Requires", "Requires.private"}) || line.fatal_message) return;
  // Requires and Requires.private are tracked apart, as the keyword is the key.
  auto previous = last.find(line.parts.keyword);
  if (previous != last.end()) {
    out.add(line.number, Check::overridden_field,
            line.parts.keyword + " given again: this line replaces the list of line " +
                std::to_string(previous->second));
  }
  last[line.parts.keyword] = line.number;
}

void check_line(const ReadLine& line, LastLines& last, FindingList& out) {
  check_line_syntax(line, field_keyword_names(), out);
  check_replaced_list(line, last, out);
}

struct Definition {
  std::string name;
  int line;
  bool used = false;
};

}  // namespace

void check_line_syntax(const ReadLine& line, const std::vector<std::string_view>& keywords,
                       FindingList& out) {
  if (line.fatal_message) out.add(line.number, fatal_check(line), *line.fatal_message);
  // Independent of the fatal condition above, so one line can give both findings. The keyword must
  // match exactly, including case.
  if (line.parts.kind == LineKind::field &&
      std::find(keywords.begin(), keywords.end(), line.parts.keyword) == keywords.end()) {
    out.add(line.number, Check::unknown_keyword,
            unknown_keyword_message(line.parts.keyword, keywords));
  }
  if (line.parts.kind == LineKind::ignored) {
    out.add(line.number, Check::ignored_line,
            "line is neither a field ('Keyword: value') nor a variable ('name=value'); "
            "it is ignored");
  }
}

Check fatal_check(const ReadLine& line) {
  switch (line.fatal_kind) {
    case FatalKind::undefined_variable: return Check::undefined_variable;
    case FatalKind::duplicate_variable: return Check::duplicate_variable;
    case FatalKind::repeated_field: return Check::repeated_field;
    case FatalKind::bad_flag_field: return Check::bad_flag_field;
    case FatalKind::too_large: return Check::unreadable_file;
    // Both kinds leave the switch and share the return below it, so a fatal condition of kind
    // other is reported as a bad requirement list.
    case FatalKind::bad_requirement_list:
    case FatalKind::other: break;
  }
  return Check::bad_requirement_list;
}

void check_lines(const std::vector<ReadLine>& lines, FindingList& out) {
  LastLines last;
  for (const ReadLine& line : lines) check_line(line, last, out);
}

void check_missing_fields(const std::vector<ReadLine>& lines, const Package& package,
                          FindingList& out) {
  struct RequiredField {
    const char* keyword;
    const OptionalText& value;
  };
  const RequiredField fields[] = {
      {"Name", package.name}, {"Version", package.version}, {"Description", package.description}};
  for (const RequiredField& field : fields) {
    if (field.value) continue;
    // The package has no value, but a line may still have tried to give one; such a line was
    // reported where it stands.
    bool given = std::any_of(lines.begin(), lines.end(), [&](const ReadLine& line) {
      return is_field_line(line, {field.keyword});
    });
    if (given) continue;
    out.add(0, Check::missing_field,
            "Package '" + package.key + "' has no " + field.keyword + ": field");
  }
}

void check_unused_variables(const std::vector<ReadLine>& lines, FindingList& out) {
  std::vector<Definition> definitions;
  std::unordered_map<std::string, std::size_t> by_name;
  for (const ReadLine& line : lines) {
    if (line.parts.kind != LineKind::field && line.parts.kind != LineKind::variable) continue;
    // References are looked up before the line's own definition is recorded, so a variable that
    // names itself does not count as used. With prefix=/usr followed by libdir=${prefix}/lib,
    // prefix is marked and libdir still waits for a later line.
    for (const std::string& name : variable_references(line.parts.value)) {
      auto found = by_name.find(name);
      // A reference to a global name gets the global value, so it is no use of the file's own
      // definition.
      if (found != by_name.end() && !is_global_variable(name))
        definitions[found->second].used = true;
    }
    if (line.parts.kind == LineKind::variable && !line.fatal_message) {
      // Stores an index and not a pointer, because definitions may move its elements as it grows.
      by_name[line.parts.keyword] = definitions.size();
      definitions.push_back({line.parts.keyword, line.number});
    }
  }
  for (const Definition& definition : definitions) {
    if (definition.used) continue;
    std::string message = "variable '" + definition.name + "' is defined but never used";
    if (is_global_variable(definition.name)) {
      message += ": the global variable of that name hides it";
    }
    out.add(definition.line, Check::unused_variable, message);
  }
}
