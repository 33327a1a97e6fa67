// Logical lines of a package file, and whitespace trimming.
//
// A line ends at a line feed or a carriage return; CR LF and LF CR count as
// one line end. A backslash before a line end joins the next physical line
// with nothing in between. An unescaped '#' starts a comment that runs to the
// end of the physical line and cannot be continued. "\#" is a literal '#';
// every other backslash pair is passed on unchanged for the flag fields to
// interpret. A backslash as the very last byte of the file is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "ascii.h"

// The bytes the line reader takes, a buffer at a time: from a file
// descriptor, from a stdio stream, or from memory. The end of the input and
// a failed read both end it for good. A descriptor may be given a limit:
// input past it ends the source too, and over_limit tells.
class ByteSource {
 public:
  // Reads the open descriptor fd (not closed here) through its own buffer,
  // at most limit bytes of it. A regular file's size, when given, spares the
  // read that would only find its end: once that many bytes came, the
  // source ends (bytes written after the open are not read, as if the read
  // had come first).
  explicit ByteSource(int fd, std::size_t limit = SIZE_MAX, std::size_t size = SIZE_MAX)
      : fd_(fd), limit_(limit), size_(size) {}
  // Takes the bytes of stream one at a time, so that the stream is left just
  // after the last byte the reader used (see give_back).
  explicit ByteSource(FILE* stream) : stream_(stream) {}
  // Hands out text, at most chunk bytes per buffer (at least one).
  ByteSource(std::string_view text, std::size_t chunk) : text_(text), chunk_(chunk ? chunk : 1) {}
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // The unread bytes of the buffer; empty means refill.
  const char* next() const { return next_; }
  const char* end() const { return end_; }
  void advance_to(const char* position) { next_ = position; }

  // Fills the buffer when it is used up; false at the end of the input.
  bool refill();
  // Whether the input holds nothing past the end of the buffer.
  bool last_buffer() const { return ended_; }

  // The next byte, or EOF at the end of the input.
  int get() {
    if (next_ == end_ && !refill()) return EOF;
    return static_cast<unsigned char>(*next_++);
  }
  // The next byte without taking it, or EOF.
  int peek() {
    if (next_ == end_ && !refill()) return EOF;
    return static_cast<unsigned char>(*next_);
  }

  // For a stdio stream: pushes the byte looked at but not taken back onto
  // the stream.
  void give_back();

  // How many bytes of the input were taken so far.
  std::size_t offset() const { return static_cast<std::size_t>(taken_ - (end_ - next_)); }
  // Whether the input went on past the limit; the source then ended there.
  bool over_limit() const { return over_limit_; }

  // How many line ends the line reader took so far (CR LF and LF CR count
  // once), so that the next logical line starts on physical line
  // line_ends() + 1.
  std::size_t line_ends() const { return line_ends_; }
  void count_line_end() { ++line_ends_; }
  // The physical line where the logical line read last starts.
  std::size_t logical_line() const { return logical_line_ends_ + 1; }
  void start_logical_line() { logical_line_ends_ = line_ends_; }

 private:
  static constexpr std::size_t kBufferSize = 4096;

  // The next buffer of the input: [next_, end_).
  bool refill_from_descriptor();

  int fd_ = -1;
  std::size_t limit_ = SIZE_MAX;
  std::size_t size_ = SIZE_MAX;
  bool over_limit_ = false;
  std::size_t taken_ = 0;  // bytes handed out in buffers so far
  std::size_t line_ends_ = 0;
  std::size_t logical_line_ends_ = 0;  // line_ends_ where that line starts
  FILE* stream_ = nullptr;
  std::string_view text_;
  std::size_t chunk_ = 0;
  bool ended_ = false;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  char buffer_[kBufferSize];
};

// Whether the byte ends a physical line: a line feed or a carriage return.
constexpr bool is_line_end_byte(int c) { return c == '\n' || c == '\r'; }

// Whether next, the byte right after the line end byte line_end, belongs to
// the same line end: CR LF and LF CR are one line end each.
constexpr bool completes_line_end(int line_end, int next) {
  return (line_end == '\r' && next == '\n') || (line_end == '\n' && next == '\r');
}

// Reads the next logical line into line (replacing its contents). Returns
// true when at least one byte was taken from the input, false at its end.
// A read error counts as the end of the input.
bool read_one_line(ByteSource& source, std::string& line);

// The same from a stdio stream, left just after the line's end.
bool read_one_line(FILE* stream, std::string& line);

// Reads the next logical line as read_one_line does and sets text to it as
// a C string sees it: up to its first NUL byte. A line that lies whole in
// the source's buffer, with no comment, backslash or NUL in it, is not
// copied: text views the buffer until the next read. Otherwise the line is
// read into buffer, which text then views.
bool read_line_text(ByteSource& source, std::string& buffer, std::string_view& text);

// The text without its leading and trailing whitespace, as a copy, or as a
// view into the text.
std::string trim_string(std::string_view text);
inline std::string_view trim_view(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_space(text[start])) ++start;
  std::size_t end = text.size();
  while (end > start && is_space(text[end - 1])) --end;
  return text.substr(start, end - start);
}
