/*
 * Records where each line starts in one pass, so that line_at can find an offset's line by binary
 * search.
 */
#include "line_map.h"

#include <algorithm>

namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

bool pairs_with(char line_end, char next) {
  return (line_end == '\r' && next == '\n') || (line_end == '\n' && next == '\r');
}

}  // namespace

LineMap::LineMap(std::string_view bytes) : line_starts_{0} {
  std::size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i++];
    if (!is_line_end(c)) continue;
    if (i < bytes.size() && pairs_with(c, bytes[i])) ++i;
    line_starts_.push_back(i);
  }
}

int LineMap::line_at(std::size_t offset) const {
  auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  return static_cast<int>(after - line_starts_.begin());
}
