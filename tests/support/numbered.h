// Names made of a stem and a number ("p12"), for generated fixtures.
#pragma once

#include <string>

// Appends the number, never "p" + std::to_string(n): for that temporary GCC
// 12 at -O3 inlines the insert of the stem and warns, wrongly, that its copy
// may overlap (-Wrestrict).
inline std::string numbered(const char* stem, long long number) {
  std::string name = stem;
  name += std::to_string(number);
  return name;
}
