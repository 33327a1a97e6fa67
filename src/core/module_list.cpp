#include "module_list.h"

#include <array>
#include <bit>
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

// The first byte from at on that ends a name of a list's usual shape:
// whitespace, ',' or an operator byte; or end.
const char* find_name_end(const char* at, const char* end) {
#if defined(__SSE2__)
  for (; end - at >= 16; at += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // '\t' to '\r', ' ' and '!', '<' to '>', and ','.
    __m128i stops = _mm_or_si128(
        _mm_or_si128(bytes_in_range<'\t', '\r'>(block), bytes_in_range<' ', '!'>(block)),
        _mm_or_si128(bytes_in_range<'<', '>'>(block), _mm_cmpeq_epi8(block, _mm_set1_epi8(','))));
    if (int marks = _mm_movemask_epi8(stops)) {
      return at + std::countr_zero(static_cast<unsigned>(marks));
    }
  }
#endif
  while (at != end && byte_classes[static_cast<unsigned char>(*at)] == 0) ++at;
  return at;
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
void parse_entry(std::string_view piece, RequirementView& entry, const std::string& path) {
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
            std::string(op).c_str(), std::string(entry.name).c_str(), path.c_str());
    }
    entry.comparison = *comparison;
  }
  std::size_t version_start = skip_while(piece, op_end, is_space_byte);
  std::size_t version_end = find_separator(piece, version_start);
  if (entry.comparison != CMP_ANY && version_start == version_end) {
    fatal(FatalKind::bad_requirement_list, FatalChannel::verbose_error,
          "Comparison operator but no version after package name '%s' in file '%s'\n",
          std::string(entry.name).c_str(), path.c_str());
  }
  entry.version = piece.substr(version_start, version_end - version_start);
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

// The entries of the list's usual shape, read in one pass: names of bytes
// that are neither separators nor operator bytes, each alone or followed by
// whitespace, a valid operator, whitespace and a version. Each entry ends
// where its piece of the split ends. Returns where the scan stopped: the end
// of the text, or the start of the first piece of another shape (a list
// ending in separators included), which the splitting machine then takes.
std::size_t scan_plain_entries(std::string_view text, std::vector<RequirementView>& entries) {
  std::size_t size = text.size();
  std::size_t piece = 0;
  while (piece < size) {
    std::size_t i = skip_while(text, piece, is_entry_separator);
    std::size_t name_start = i;
    i = static_cast<std::size_t>(find_name_end(text.data() + i, text.data() + size) - text.data());
    if (i == name_start || (i < size && is_operator_byte(text[i]))) return piece;
    std::string_view name = text.substr(name_start, i - name_start);
    std::size_t op_start = skip_while(text, i, is_space_byte);
    if (i == size || text[i] == ',' || op_start == size || !is_operator_byte(text[op_start])) {
      entries.push_back({name, CMP_ANY, {}});
      piece = i;
      continue;
    }
    std::size_t op_end = skip_while(text, op_start, is_operator_byte);
    if (op_end == size || !is_space_byte(text[op_end])) return piece;
    std::optional<Comparison> comparison =
        operator_comparison(text.substr(op_start, op_end - op_start));
    std::size_t version_start = skip_while(text, op_end, is_space_byte);
    if (!comparison || version_start == size || text[version_start] == ',') return piece;
    std::size_t version_end = find_separator(text, version_start);
    entries.push_back({name, *comparison, text.substr(version_start, version_end - version_start)});
    piece = version_end;
  }
  return piece;
}

// The entries of text: those of the usual shape in one pass, the rest
// split into pieces and parsed piece by piece.
void parse_entries(std::string_view text, std::vector<RequirementView>& entries,
                   const std::string& path) {
  entries.clear();
  std::size_t scanned = scan_plain_entries(text, entries);
  if (scanned == text.size()) return;
  std::vector<std::string_view>& pieces = parse_buffers.pieces;
  split_into_views(text.substr(scanned), pieces);
  for (std::string_view piece : pieces) parse_entry(piece, entries.emplace_back(), path);
}

}  // namespace

std::vector<std::string> split_module_list(std::string_view text) {
  std::vector<std::string_view> views;
  split_into_views(text, views);
  return std::vector<std::string>(views.begin(), views.end());
}

ArenaList<Requirement> parse_module_list(Package* owner, std::string_view text,
                                         const std::string& path) {
  std::vector<RequirementView>& views = parse_buffers.entries;
  parse_entries(text, views, path);
  ArenaList<Requirement> entries;
  entries.reserve(views.size());
  // Lists often give every entry the same version: it is stored once.
  OptionalText last_version;
  for (const RequirementView& view : views) {
    Requirement& entry = entries.emplace_back();
    entry.owner = owner;
    entry.name = view.name;
    entry.comparison = view.comparison;
    if (view.version.empty()) continue;
    if (!last_version || last_version->view() != view.version) last_version = view.version;
    entry.version = last_version;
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
