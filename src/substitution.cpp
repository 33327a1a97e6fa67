/*
 * Expands dollar sequences in one pass from left to right, appending literal runs and variable
 * values to a separate result. Only the input is scanned, so a dollar inside an inserted value
 * stays as it is.
 */
#include "substitution.h"

#include "diagnostics.h"
#include "line_reader.h"
#include "variables.h"

namespace {

// The view borrows the stored value, so the caller must copy it before variables change.
// Dereferencing value relies on fatal not returning.
std::string_view lookup_or_die(const Package& package, std::string_view name,
                               const std::string& path) {
  std::optional<std::string_view> value = find_package_var(package, name);
  if (!value) {
    fatal(FatalChannel::verbose_error, "Variable '%s' not defined in '%s'\n",
          std::string(name).c_str(), path.c_str());
  }
  return *value;
}

}  // namespace

std::string trim_and_sub(const Package& package, std::string_view text, const std::string& path) {
  std::string_view trimmed = trim_view(text);
  std::string result;
  result.reserve(trimmed.size());
  std::size_t i = 0;
  // Traced on "a$${x}": "a" is copied, the pair gives one dollar and i moves to 3, then "{x}" is
  // copied as plain text, giving "a${x}".
  while (i < trimmed.size()) {
    std::size_t dollar = trimmed.find('$', i);
    if (dollar == std::string_view::npos) {
      result.append(trimmed.substr(i));
      break;
    }
    result.append(trimmed.substr(i, dollar - i));
    char next = dollar + 1 < trimmed.size() ? trimmed[dollar + 1] : '\0';
    if (next == '$') {
      result += '$';
      i = dollar + 2;
    } else if (next == '{') {
      std::size_t name_start = dollar + 2;
      std::size_t close = trimmed.find('}', name_start);
      // Without a closing brace the name runs to the end of the text, and the scan ends there.
      std::size_t name_end = close == std::string_view::npos ? trimmed.size() : close;
      result.append(lookup_or_die(package, trimmed.substr(name_start, name_end - name_start), path));
      i = close == std::string_view::npos ? trimmed.size() : close + 1;
    } else {
      // A dollar before any other character, or at the very end, is kept, and scanning resumes
      // right after it.
      result += '$';
      i = dollar + 1;
    }
  }
  return result;
}
