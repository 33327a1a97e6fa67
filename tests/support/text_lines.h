// The lines of a captured output, for tests that compare it line by line or
// as a set.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// The lines of text, each with its line end ("\n"); a last line without one
// comes as it is.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

// The lines of text without their line ends, sorted: for output whose order
// is not fixed.
inline std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  for (std::string& line : lines) {
    if (line.ends_with('\n')) line.pop_back();
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}
