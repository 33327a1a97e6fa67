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

// Appends bytes to a string through its own count, growing the string in
// steps; finish() cuts it to the bytes written.
class LineBuilder {
 public:
  explicit LineBuilder(std::string& line) : line_(line) { line_.resize(line_.capacity()); }
  void put(char c) {
    if (size_ == line_.size()) grow();
    line_[size_++] = c;
  }
  void finish() { line_.resize(size_); }

 private:
  void grow() { line_.resize(2 * line_.size() + 64); }

  std::string& line_;
  std::size_t size_ = 0;
};

// The byte after an escaping backslash: a line end continues the line, "\#"
// is a literal '#', any other pair stays as it is. Returns false at the end
// of the stream, where the backslash is kept.
bool put_escaped(FILE* stream, LineBuilder& line) {
  int c = getc_unlocked(stream);
  if (c == EOF) {
    line.put('\\');
    return false;
  }
  if (is_line_end(c)) {
    consume_paired_line_end(stream, c);
  } else if (c == '#') {
    line.put('#');
  } else {
    line.put('\\');
    line.put(static_cast<char>(c));
  }
  return true;
}

bool read_into(FILE* stream, LineBuilder& line) {
  int c = getc_unlocked(stream);
  if (c == EOF) return false;
  bool in_comment = false;
  for (;; c = getc_unlocked(stream)) {
    switch (c) {
      case EOF: return true;
      case '\n':
      case '\r': consume_paired_line_end(stream, c); return true;
      case '#': in_comment = true; break;
      case '\\':
        // Inside a comment a backslash escapes nothing.
        if (!in_comment && !put_escaped(stream, line)) return true;
        break;
      default:
        if (!in_comment) line.put(static_cast<char>(c));
    }
  }
}

}  // namespace

bool read_one_line(FILE* stream, std::string& line) {
  LineBuilder builder(line);
  bool taken = read_into(stream, builder);
  builder.finish();
  return taken;
}

std::string_view trim_view(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_space(text[start])) ++start;
  std::size_t end = text.size();
  while (end > start && is_space(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::string trim_string(std::string_view text) { return std::string(trim_view(text)); }
