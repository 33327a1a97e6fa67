// Physical line numbers of a package file's bytes, counted with the line
// reader's own rule of line ends (line_reader.h): a line feed or a carriage
// return ends a line, and CR LF or LF CR together count as one line end.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class LineMap {
 public:
  explicit LineMap(std::string_view bytes);

  // The number (from 1) of the physical line that holds the byte at offset;
  // an offset at the end of the bytes belongs to the line after the last
  // line end.
  int line_at(std::size_t offset) const;

 private:
  std::vector<std::size_t> line_starts_;  // offset of the first byte of each line
};
