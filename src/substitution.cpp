#include "substitution.h"

#include "diagnostics.h"
#include "line_reader.h"
#include "variables.h"

namespace {

std::string lookup_or_die(const Package& package, const std::string& name,
                          const std::string& path) {
  std::optional<std::string> value = package_get_var(package, name);
  if (!value) {
    fatal(FatalChannel::verbose_error, "Variable '%s' not defined in '%s'\n", name.c_str(),
          path.c_str());
  }
  return *value;
}

}  // namespace

std::string trim_and_sub(const Package& package, std::string_view text, const std::string& path) {
  std::string trimmed = trim_string(text);
  std::string result;
  std::size_t i = 0;
  while (i < trimmed.size()) {
    char next = i + 1 < trimmed.size() ? trimmed[i + 1] : '\0';
    if (trimmed[i] == '$' && next == '$') {
      result += '$';
      i += 2;
    } else if (trimmed[i] == '$' && next == '{') {
      std::size_t name_start = i + 2;
      std::size_t close = trimmed.find('}', name_start);
      std::size_t name_end = close == std::string::npos ? trimmed.size() : close;
      result += lookup_or_die(package, trimmed.substr(name_start, name_end - name_start), path);
      i = close == std::string::npos ? trimmed.size() : close + 1;
    } else {
      result += trimmed[i];
      ++i;
    }
  }
  return result;
}
