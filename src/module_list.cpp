/*
 * Splits the text of a requirement or conflict list into entries of a name and an optional
 * operator and version. A state machine first cuts the text into one view per entry, then each
 * view is scanned from left to right for its parts. The views point into the caller's text, while
 * the results handed out are copies. A malformed entry is fatal, so callers get either a complete
 * list or none.
 */
#include "module_list.h"

#include <glib.h>

#include "diagnostics.h"
#include "line_reader.h"
#include "substitution.h"

namespace {

enum SplitState {
  SPLIT_OUTSIDE,    // between entries
  SPLIT_NAME,       // inside a package name
  SPLIT_BEFORE_OP,  // in the whitespace between a name and its operator
  SPLIT_OP,         // inside an operator
  SPLIT_AFTER_OP,   // after an operator, before its version
  SPLIT_VERSION     // inside a version
};

bool is_operator_byte(char c) { return c == '<' || c == '>' || c == '!' || c == '='; }
bool is_entry_separator(char c) { return c == ',' || is_space(c); }

// Whether the run of whitespace at position i is followed by an operator.
bool operator_follows(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i < text.size() && is_operator_byte(text[i]);
}

// Takes the state before byte i and returns the state that this byte leads to. Whitespace after a
// name needs the lookahead: in "a b >= 1" the space after a ends an entry, but the one after b
// does not.
SplitState next_state(SplitState state, std::string_view text, std::size_t i) {
  char c = text[i];
  switch (state) {
    case SPLIT_OUTSIDE: return is_entry_separator(c) ? SPLIT_OUTSIDE : SPLIT_NAME;
    case SPLIT_NAME:
      if (is_space(c)) return operator_follows(text, i) ? SPLIT_BEFORE_OP : SPLIT_OUTSIDE;
      // Operator bytes do not end a name, so "a>=1" written without spaces is a single name.
      return c == ',' ? SPLIT_OUTSIDE : SPLIT_NAME;
    case SPLIT_BEFORE_OP:
      if (is_space(c)) return SPLIT_BEFORE_OP;
      if (is_operator_byte(c)) return SPLIT_OP;
      // This state is entered only when operator_follows has seen an operator behind the
      // whitespace, so no other byte can turn up here.
      break;
    case SPLIT_OP: return is_operator_byte(c) ? SPLIT_OP : SPLIT_AFTER_OP;
    case SPLIT_AFTER_OP: return is_space(c) ? SPLIT_AFTER_OP : SPLIT_VERSION;
    case SPLIT_VERSION: return is_entry_separator(c) ? SPLIT_OUTSIDE : SPLIT_VERSION;
  }
  g_assert_not_reached();
}

struct OperatorText {
  const char* text;
  Comparison comparison;
};

// Texts are compared whole, so ">" cannot match the start of ">=" and the order of the rows does
// not matter.
constexpr OperatorText operators[] = {
    {"=", CMP_EQ}, {">=", CMP_GE}, {"<=", CMP_LE}, {">", CMP_GT}, {"<", CMP_LT}, {"!=", CMP_NE},
};

std::optional<Comparison> operator_comparison(std::string_view text) {
  for (const OperatorText& op : operators) {
    if (text == op.text) return op.comparison;
  }
  return std::nullopt;
}

std::size_t skip_while(std::string_view text, std::size_t i, bool (*pred)(char)) {
  while (i < text.size() && pred(text[i])) ++i;
  return i;
}

bool is_not_space(char c) { return !is_space(c); }
bool is_version_byte(char c) { return !is_entry_separator(c); }

// Fills one entry from its piece: name, then optionally operator and version.
void parse_entry(std::string_view piece, Requirement& entry, const std::string& path) {
  // A piece after the first begins with the separators that ended the one before it, such as ",
  // b".
  std::size_t name_start = skip_while(piece, 0, is_entry_separator);
  std::size_t name_end = skip_while(piece, name_start, is_not_space);
  // A piece made of separators only has no name. A trailing comma causes this: "foo," is cut into
  // "foo" and ",".
  if (name_start == name_end) {
    fatal(FatalChannel::verbose_error, "Empty package name in Requires or Conflicts in file '%s'\n",
          path.c_str());
  }
  entry.name = piece.substr(name_start, name_end - name_start);
  std::size_t op_start = skip_while(piece, name_end, is_entry_separator);
  // The operator reaches to the next whitespace, so "foo >=1" yields ">=1", which is not in the
  // table and is fatal; "foo >= 1" is accepted.
  std::size_t op_end = skip_while(piece, op_start, is_not_space);
  std::string_view op = piece.substr(op_start, op_end - op_start);
  if (!op.empty()) {
    std::optional<Comparison> comparison = operator_comparison(op);
    if (!comparison) {
      fatal(FatalChannel::verbose_error,
            "Unknown version comparison operator '%s' after package name '%s' in file '%s'\n",
            std::string(op).c_str(), entry.name.c_str(), path.c_str());
    }
    entry.comparison = *comparison;
  }
  std::size_t version_start = skip_while(piece, op_end, is_space);
  std::size_t version_end = skip_while(piece, version_start, is_version_byte);
  // An operator demands a version, while a bare name keeps its initial comparison and has no
  // version.
  if (entry.comparison != CMP_ANY && version_start == version_end) {
    fatal(FatalChannel::verbose_error,
          "Comparison operator but no version after package name '%s' in file '%s'\n",
          entry.name.c_str(), path.c_str());
  }
  if (version_start != version_end) {
    entry.version = std::string(piece.substr(version_start, version_end - version_start));
  }
}

// The pieces of a list as views into its text.
std::vector<std::string_view> split_into_views(std::string_view text) {
  std::vector<std::string_view> pieces;
  SplitState state = SPLIT_OUTSIDE;
  std::size_t piece_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    SplitState next = next_state(state, text, i);
    // An entry ends on the step back to SPLIT_OUTSIDE, and the next piece starts at the separator
    // itself: "a >= 1, b" gives "a >= 1" and ", b".
    if (next == SPLIT_OUTSIDE && state != SPLIT_OUTSIDE) {
      pieces.push_back(text.substr(piece_start, i - piece_start));
      piece_start = i;
    }
    state = next;
  }
  // The last entry usually has no separator behind it to close it. An empty text gives no pieces
  // at all.
  if (piece_start < text.size()) pieces.push_back(text.substr(piece_start));
  return pieces;
}

}  // namespace

std::vector<std::string> split_module_list(std::string_view text) {
  std::vector<std::string_view> views = split_into_views(text);
  return std::vector<std::string>(views.begin(), views.end());
}

// Each entry keeps the owner pointer, so the owner must stay at its address for as long as the
// entries are used.
std::vector<Requirement> parse_module_list(Package* owner, std::string_view text,
                                           const std::string& path) {
  std::vector<std::string_view> pieces = split_into_views(text);
  std::vector<Requirement> entries;
  entries.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    Requirement& entry = entries.emplace_back();
    entry.owner = owner;
    parse_entry(piece, entry, path);
  }
  return entries;
}

// The substituted text is a temporary that lives until the end of the statement, which is long
// enough for the views cut from it.
void parse_requires(Package& package, std::string_view raw, const std::string& path) {
  package.requires_specs = parse_module_list(&package, trim_and_sub(package, raw, path), path);
}

void parse_requires_private(Package& package, std::string_view raw, const std::string& path) {
  package.requires_private_specs =
      parse_module_list(&package, trim_and_sub(package, raw, path), path);
}

void parse_conflicts(Package& package, std::string_view raw, const std::string& path) {
  if (!package.conflicts.empty()) {
    fatal(FatalChannel::verbose_error, "Conflicts field occurs twice in '%s'\n", path.c_str());
  }
  package.conflicts = parse_module_list(&package, trim_and_sub(package, raw, path), path);
}
