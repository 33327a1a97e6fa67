#include "module_list.h"

#include <array>
#include <cstdint>

#include "byte_search.h"
#include "diagnostics.h"
#include "line_reader.h"
#include "parse_buffers.h"
#include "substitution.h"

namespace {

enum ByteClass : std::uint8_t { space_byte = 1, comma_byte = 2, operator_byte = 4 };

// Whitespace, ',' and the operator bytes, looked up once per byte.
constexpr std::array<std::uint8_t, 256> byte_classes = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if (is_space(static_cast<char>(c))) classes[c] = space_byte;
  }
  classes[','] = comma_byte;
  for (unsigned char c : {'<', '>', '!', '='}) classes[c] = operator_byte;
  return classes;
}();

bool has_class(char c, std::uint8_t wanted) {
  return byte_classes[static_cast<unsigned char>(c)] & wanted;
}

bool is_operator_byte(char c) { return has_class(c, operator_byte); }
bool is_entry_separator(char c) { return has_class(c, comma_byte | space_byte); }
bool is_space_byte(char c) { return has_class(c, space_byte); }

// Whether the run of whitespace at position i is followed by an operator.
bool operator_follows(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space_byte(text[i])) ++i;
  return i < text.size() && is_operator_byte(text[i]);
}

struct OperatorText {
  std::string_view text;
  Comparison comparison;
};

constexpr OperatorText operators[] = {
    {"=", CMP_EQ}, {">=", CMP_GE}, {"<=", CMP_LE}, {">", CMP_GT}, {"<", CMP_LT}, {"!=", CMP_NE},
};

std::optional<Comparison> operator_comparison(std::string_view text) {
  for (const OperatorText& op : operators) {
    if (text == op.text) return op.comparison;
  }
  return std::nullopt;
}

template <typename Pred>
std::size_t skip_while(std::string_view text, std::size_t i, Pred pred) {
  while (i < text.size() && pred(text[i])) ++i;
  return i;
}

// The position of the first whitespace byte from i on, or the end.
std::size_t find_space(std::string_view text, std::size_t i) {
  const char* end = text.data() + text.size();
  return find_byte<' ', '\t', '\n', '\v', '\f', '\r'>(text.data() + i, end) - text.data();
}

// The position of the first ',' or whitespace byte from i on, or the end.
std::size_t find_separator(std::string_view text, std::size_t i) {
  const char* end = text.data() + text.size();
  return find_byte<',', ' ', '\t', '\n', '\v', '\f', '\r'>(text.data() + i, end) - text.data();
}

// Fills one entry from its piece: name, then optionally operator and version.
void parse_entry(std::string_view piece, Requirement& entry, const std::string& path) {
  std::size_t name_start = skip_while(piece, 0, is_entry_separator);
  std::size_t name_end = find_space(piece, name_start);
  if (name_start == name_end) {
    fatal(FatalKind::bad_requirement_list, FatalChannel::verbose_error,
          "Empty package name in Requires or Conflicts in file '%s'\n", path.c_str());
  }
  entry.name = piece.substr(name_start, name_end - name_start);
  std::size_t op_start = skip_while(piece, name_end, is_entry_separator);
  std::size_t op_end = find_space(piece, op_start);
  std::string_view op = piece.substr(op_start, op_end - op_start);
  if (!op.empty()) {
    std::optional<Comparison> comparison = operator_comparison(op);
    if (!comparison) {
      fatal(FatalKind::bad_requirement_list, FatalChannel::verbose_error,
            "Unknown version comparison operator '%s' after package name '%s' in file '%s'\n",
            std::string(op).c_str(), entry.name.c_str(), path.c_str());
    }
    entry.comparison = *comparison;
  }
  std::size_t version_start = skip_while(piece, op_end, is_space_byte);
  std::size_t version_end = find_separator(piece, version_start);
  if (entry.comparison != CMP_ANY && version_start == version_end) {
    fatal(FatalKind::bad_requirement_list, FatalChannel::verbose_error,
          "Comparison operator but no version after package name '%s' in file '%s'\n",
          entry.name.c_str(), path.c_str());
  }
  if (version_start != version_end) {
    entry.version = piece.substr(version_start, version_end - version_start);
  }
}

// The pieces of a list as views into its text. Each pass of the loop runs
// the splitting machine over one entry: the separators before it (outside),
// its name, and, when whitespace and an operator byte follow the name, the
// operator, the whitespace after it and the version. A piece ends where the
// machine goes back outside.
void split_into_views(std::string_view text, std::vector<std::string_view>& pieces) {
  pieces.clear();
  std::size_t size = text.size();
  std::size_t piece_start = 0;
  std::size_t i = 0;
  auto end_piece = [&] {
    pieces.push_back(text.substr(piece_start, i - piece_start));
    piece_start = i;
  };
  while (i < size) {
    while (i < size && is_entry_separator(text[i])) ++i;
    i = find_separator(text, i);
    if (i == size) break;
    if (text[i] == ',' || !operator_follows(text, i)) {
      end_piece();
      continue;
    }
    while (is_space_byte(text[i])) ++i;
    while (i < size && is_operator_byte(text[i])) ++i;
    // The byte after the operator, whatever it is, leads to the version.
    if (i == size || ++i == size) break;
    while (i < size && is_space_byte(text[i])) ++i;
    // So does the first byte after that whitespace, a ',' included.
    if (i == size || ++i == size) break;
    i = find_separator(text, i);
    if (i == size) break;
    end_piece();
  }
  if (piece_start < size) pieces.push_back(text.substr(piece_start));
}

}  // namespace

std::vector<std::string> split_module_list(std::string_view text) {
  std::vector<std::string_view> views;
  split_into_views(text, views);
  return std::vector<std::string>(views.begin(), views.end());
}

ArenaList<Requirement> parse_module_list(Package* owner, std::string_view text,
                                         const std::string& path) {
  // The pieces are views used at once.
  std::vector<std::string_view>& pieces = parse_buffers.pieces;
  split_into_views(text, pieces);
  ArenaList<Requirement> entries;
  entries.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    Requirement& entry = entries.emplace_back();
    entry.owner = owner;
    parse_entry(piece, entry, path);
  }
  return entries;
}

namespace {

// The field's list; the entries copy what they keep.
ArenaList<Requirement> parse_list_field(Package& package, std::string_view raw,
                                        const std::string& path) {
  return parse_module_list(&package, trim_and_sub_view(package, raw, path, parse_buffers.value),
                           path);
}

}  // namespace

void parse_requires(Package& package, std::string_view raw, const std::string& path) {
  package.requires_specs = parse_list_field(package, raw, path);
}

void parse_requires_private(Package& package, std::string_view raw, const std::string& path) {
  package.requires_private_specs = parse_list_field(package, raw, path);
}

void parse_conflicts(Package& package, std::string_view raw, const std::string& path) {
  if (!package.conflicts.empty()) {
    fatal(FatalKind::repeated_field, FatalChannel::verbose_error,
          "Conflicts field occurs twice in '%s'\n", path.c_str());
  }
  package.conflicts = parse_list_field(package, raw, path);
}
