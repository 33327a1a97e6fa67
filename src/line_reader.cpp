#include "line_reader.h"

namespace {

bool is_line_end(int c) { return c == '\n' || c == '\r'; }

// After a line end, consumes the byte that pairs with it (CR LF or LF CR).
void consume_paired_line_end(FILE* stream, int line_end) {
  int next = getc_unlocked(stream);
  if (next == EOF) return;
  bool pairs = (line_end == '\r' && next == '\n') || (line_end == '\n' && next == '\r');
  if (!pairs) ungetc(next, stream);
}

}  // namespace

bool read_one_line(FILE* stream, std::string& line) {
  line.clear();
  std::size_t taken = 0;
  bool escaped = false;
  bool in_comment = false;
  for (;;) {
    int c = getc_unlocked(stream);
    if (c == EOF) {
      if (escaped) line += '\\';
      return taken > 0;
    }
    ++taken;
    if (escaped) {
      escaped = false;
      if (is_line_end(c)) {
        consume_paired_line_end(stream, c);
      } else if (c == '#') {
        line += '#';
      } else {
        line += '\\';
        line += static_cast<char>(c);
      }
    } else if (is_line_end(c)) {
      consume_paired_line_end(stream, c);
      return true;
    } else if (c == '#') {
      in_comment = true;
    } else if (c == '\\') {
      if (!in_comment) escaped = true;
    } else if (!in_comment) {
      line += static_cast<char>(c);
    }
  }
}

std::string trim_string(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_space(text[start])) ++start;
  std::size_t end = text.size();
  while (end > start && is_space(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}
