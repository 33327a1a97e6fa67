/*
 * Ranks two version strings by walking both in step: separators are skipped, a run is cut from
 * each, and the first unequal pair decides. The relation tests look only at the sign of that
 * result, so they all agree on which versions count as equal.
 */
#include "version.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ascii.h"

namespace {

bool is_segment_byte(char c) { return is_digit(c) || is_letter(c); }

const char* skip_separators(const char* p) {
  while (*p != '\0' && !is_segment_byte(*p)) ++p;
  return p;
}

// Returns p itself when the byte there is of the other kind, which gives the caller an empty run.
const char* segment_end(const char* p, bool numeric) {
  while (*p != '\0' && (numeric ? is_digit(*p) : is_letter(*p))) ++p;
  return p;
}

// A run of zeros only becomes empty, so 0 and 000 compare equal.
std::string_view drop_leading_zeros(std::string_view digits) {
  std::size_t zeros = 0;
  while (zeros < digits.size() && digits[zeros] == '0') ++zeros;
  return digits.substr(zeros);
}

// Byte order as unsigned values, a proper prefix counting as smaller.
int compare_bytes(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Compares one pair of segments of the kind that a's segment decides.
// Returns 0 when they are equal and the walk goes on.
int compare_segments(std::string_view a, std::string_view b, bool numeric) {
  if (b.empty()) return numeric ? 1 : -1;  // digits are newer than letters
  // Once leading zeros are gone, the longer run is the larger number, so nothing is converted and
  // nothing can overflow: 10 beats 9 by two digits to one. Runs of equal length are ordered by
  // their bytes.
  if (numeric) {
    a = drop_leading_zeros(a);
    b = drop_leading_zeros(b);
    if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  }
  return compare_bytes(a, b);
}

int rpmvercmp(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return 0;
  const char* one = a;
  const char* two = b;
  while (*one != '\0' && *two != '\0') {
    one = skip_separators(one);
    two = skip_separators(two);
    if (*one == '\0' || *two == '\0') break;
    // The kind of a's run is applied to both strings. For 1.2 against 1.b the second run of b
    // comes out empty, and the digits win.
    bool numeric = is_digit(*one);
    const char* one_end = segment_end(one, numeric);
    const char* two_end = segment_end(two, numeric);
    int order = compare_segments({one, std::size_t(one_end - one)},
                                 {two, std::size_t(two_end - two)}, numeric);
    if (order != 0) return order;
    one = one_end;
    two = two_end;
  }
  // No pair differed, so the string with something left is newer: 1.0 is older than 1.0a. A
  // leftover separator counts too when the other string has already ended, so 1.0. is newer than
  // 1.0, while 1.0. and 1.0- are equal.
  if (*one == '\0' && *two == '\0') return 0;
  return *one == '\0' ? -1 : 1;
}

}  // namespace

int compare_versions(const char* a, const char* b) { return rpmvercmp(a, b); }

bool version_test(Comparison comparison, const char* a, const char* b) {
  switch (comparison) {
    case CMP_LT: return compare_versions(a, b) < 0;
    case CMP_GT: return compare_versions(a, b) > 0;
    case CMP_LE: return compare_versions(a, b) <= 0;
    case CMP_GE: return compare_versions(a, b) >= 0;
    case CMP_EQ: return compare_versions(a, b) == 0;
    case CMP_NE: return compare_versions(a, b) != 0;
    case CMP_ANY: return true;
  }
  g_assert_not_reached();
}

const char* comparison_to_str(Comparison comparison) {
  switch (comparison) {
    case CMP_LT: return "<";
    case CMP_GT: return ">";
    case CMP_LE: return "<=";
    case CMP_GE: return ">=";
    case CMP_EQ: return "=";
    case CMP_NE: return "!=";
    case CMP_ANY: return "(any)";
  }
  g_assert_not_reached();
}
