#include "platform.h"

#include <cstring>
#include <string_view>

std::vector<std::string> split_fields(const std::string& text, const char* separator) {
  std::vector<std::string> fields;
  // The text ends at its first NUL byte, as a C string does.
  std::string_view rest = text.c_str();
  if (rest.empty()) return fields;
  std::size_t separator_size = std::strlen(separator);
  if (separator_size == 0) return {std::string(rest)};
  for (std::size_t at; (at = rest.find(separator, 0, separator_size)) != std::string_view::npos;) {
    fields.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + separator_size);
  }
  fields.emplace_back(rest);
  return fields;
}
