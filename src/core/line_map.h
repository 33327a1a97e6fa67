// Physical line numbers of a package file's bytes, counted with the line
// reader's own rule of line ends (line_reader.h): a line feed or a carriage
// return ends a line, and CR LF or LF CR together count as one line end.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Both programs name lines this way: the checker its findings, the
// structured query a line it could not read.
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

// The physical line (from 1) where the logical line with the given index
// (from 0), as read_one_line delivers them, starts in bytes; 0 when the
// bytes hold fewer lines.
int physical_line_of(std::string_view bytes, std::size_t logical_line);
