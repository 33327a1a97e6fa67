/*
 * Checks and normalises target names by cutting them at '-' and testing each field.
 * canonical_target_name accepts triplets and plain file names alike, whereas
 * target_of_program_name accepts only a triplet in front of the tool's name.
 */
#include "triplet.h"

#include <vector>

#include "ascii.h"

namespace {

bool is_field_byte(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.'; }

// The fields of name between its '-'; an empty field stays empty.
std::vector<std::string_view> dash_fields(std::string_view name) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t dash = name.find('-', start);
    // "a--b" gives "a", "" and "b", and the empty field then makes is_triplet fail.
    fields.push_back(name.substr(start, dash == std::string_view::npos ? dash : dash - start));
    if (dash == std::string_view::npos) return fields;
    start = dash + 1;
  }
}

bool is_field(std::string_view field) {
  if (field.empty()) return false;
  for (char c : field) {
    if (!is_field_byte(c)) return false;
  }
  return true;
}

bool carries_nothing(std::string_view vendor) { return vendor == "unknown" || vendor == "pc"; }

}  // namespace

bool is_triplet(std::string_view name) {
  std::vector<std::string_view> fields = dash_fields(name);
  if (fields.size() < 2 || fields.size() > 4) return false;
  for (std::string_view field : fields) {
    if (!is_field(field)) return false;
  }
  // The first field has a first byte here, because is_field has already refused empty ones.
  return is_letter(fields.front().front());
}

std::optional<std::string> normalize_triplet(std::string_view name) {
  if (!is_triplet(name)) return std::nullopt;
  std::vector<std::string_view> fields = dash_fields(name);
  std::string normal(fields.front());
  for (std::size_t i = 1; i < fields.size(); ++i) {
    // "x86_64-pc-linux" becomes "x86_64-linux", but the two-field "wasm32-unknown" stays whole, so
    // the result always keeps two fields.
    if (i == 1 && fields.size() >= 3 && carries_nothing(fields[i])) continue;
    normal += '-';
    normal += fields[i];
  }
  return normal;
}

bool is_target_name(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  for (char c : name) {
    if (!is_field_byte(c) && c != '-' && c != '+') return false;
  }
  return true;
}

std::optional<std::string> canonical_target_name(std::string_view name) {
  // Tried first because every triplet also passes is_target_name, which would keep the vendor
  // field.
  if (std::optional<std::string> normal = normalize_triplet(name)) return normal;
  if (is_target_name(name)) return std::string(name);
  return std::nullopt;
}

std::optional<std::string> target_of_program_name(std::string_view program, std::string_view tool) {
  std::size_t slash = program.rfind('/');
  if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
  // The extra one counts the '-', so "-quarnix" is refused too;
  // "/usr/bin/x86_64-pc-linux-gnu-quarnix" gives "x86_64-linux-gnu".
  if (program.size() <= tool.size() + 1 || !program.ends_with(tool)) return std::nullopt;
  program.remove_suffix(tool.size());
  if (!program.ends_with('-')) return std::nullopt;
  program.remove_suffix(1);
  return normalize_triplet(program);
}
