// The core's Text and OptionalText in tests: how GoogleTest prints them in a
// failed expectation (the text quoted, or "(none)"), and an OptionalText as
// the optional string a table of cases holds.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "text.h"

inline std::ostream& operator<<(std::ostream& out, const Text& text) {
  return out << '"' << text.view() << '"';
}

inline std::ostream& operator<<(std::ostream& out, const OptionalText& text) {
  if (!text) return out << "(none)";
  return out << *text;
}

inline std::optional<std::string> optional_string(const OptionalText& text) {
  if (!text) return std::nullopt;
  return text->str();
}
