/*
 * Records where each physical line starts, then finds an offset's line by binary search over those
 * starts.
 */
#include "line_map.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "line_reader.h"

LineMap::LineMap(std::string_view bytes) : line_starts_{0} {
  std::size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i++];
    if (!is_line_end_byte(c)) continue;
    // CR LF at offsets 1 and 2 gives one start, 3.
    if (i < bytes.size() && completes_line_end(c, bytes[i])) ++i;
    line_starts_.push_back(i);
  }
}

int LineMap::line_at(std::size_t offset) const {
  auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  return static_cast<int>(after - line_starts_.begin());
}

int physical_line_of(std::string_view bytes, std::size_t logical_line) {
  // One chunk spans all the bytes, so next() points into them and the subtraction below gives an
  // offset.
  ByteSource source(bytes, bytes.size());
  std::string line;
  for (std::size_t i = 0; i < logical_line; ++i) {
    if (!read_one_line(source, line)) return 0;
  }
  if (source.peek() == EOF) return 0;
  return LineMap(bytes).line_at(static_cast<std::size_t>(source.next() - bytes.data()));
}
