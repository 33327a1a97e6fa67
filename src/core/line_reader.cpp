#include "line_reader.h"

#include <unistd.h>

#include <algorithm>

#include "byte_search.h"

namespace {

// After a line end, consumes the byte that pairs with it (CR LF or LF CR).
void consume_paired_line_end(ByteSource& source, int line_end) {
  source.count_line_end();
  if (completes_line_end(line_end, source.peek())) source.get();
}

// The byte after an escaping backslash: a line end continues the line, "\#"
// is a literal '#', any other pair stays as it is. Returns false at the end
// of the input, where the backslash is kept.
bool put_escaped(ByteSource& source, std::string& line) {
  int c = source.get();
  if (c == EOF) {
    line += '\\';
    return false;
  }
  if (is_line_end_byte(c)) {
    consume_paired_line_end(source, c);
  } else if (c == '#') {
    line += '#';
  } else {
    line += '\\';
    line += static_cast<char>(c);
  }
  return true;
}

// Takes the run of bytes up to the next one that matters, appending it to
// the line outside a comment. Inside a comment only a line end matters.
void take_run(ByteSource& source, std::string& line, bool in_comment) {
  const char* start = source.next();
  const char* end = source.end();
  const char* stop;
  if (in_comment) {
    stop = find_byte<'\n', '\r'>(start, end);
  } else {
    stop = find_byte<'\n', '\r', '#', '\\'>(start, end);
    line.append(start, stop);
  }
  source.advance_to(stop);
}

}  // namespace

bool ByteSource::refill() {
  if (ended_) return false;
  if (stream_) {
    int c = getc_unlocked(stream_);
    if (c == EOF) {
      ended_ = true;
      return false;
    }
    buffer_[0] = static_cast<char>(c);
    next_ = buffer_;
    end_ = buffer_ + 1;
    ++taken_;
    return true;
  }
  if (fd_ < 0) {
    std::size_t size = std::min(chunk_, text_.size());
    if (size == 0) {
      ended_ = true;
      return false;
    }
    next_ = text_.data();
    end_ = next_ + size;
    text_.remove_prefix(size);
    taken_ += size;
    ended_ = text_.empty();
    return true;
  }
  return refill_from_descriptor();
}

bool ByteSource::refill_from_descriptor() {
  ssize_t size = read(fd_, buffer_, kBufferSize);
  if (size <= 0) {
    ended_ = true;
    return false;
  }
  taken_ += static_cast<std::size_t>(size);
  if (taken_ > limit_) {
    // What was read of the last buffer is dropped with the rest.
    over_limit_ = ended_ = true;
    taken_ -= static_cast<std::size_t>(size);
    next_ = end_ = buffer_;
    return false;
  }
  next_ = buffer_;
  end_ = buffer_ + size;
  ended_ = taken_ == size_;
  return true;
}

void ByteSource::give_back() {
  if (stream_ && next_ != end_) ungetc(static_cast<unsigned char>(*next_), stream_);
  next_ = end_;
}

bool read_one_line(ByteSource& source, std::string& line) {
  line.clear();
  source.start_logical_line();
  if (source.peek() == EOF) return false;
  bool in_comment = false;
  for (;;) {
    take_run(source, line, in_comment);
    if (source.next() == source.end()) {
      if (!source.refill()) return true;
      continue;
    }
    // The run stopped at a line end, a '#' or a backslash.
    switch (source.get()) {
      case '\n': consume_paired_line_end(source, '\n'); return true;
      case '\r': consume_paired_line_end(source, '\r'); return true;
      case '#': in_comment = true; break;
      case '\\':
        // A run inside a comment never stops at a backslash.
        if (!put_escaped(source, line)) return true;
        break;
    }
  }
}

bool read_line_text(ByteSource& source, std::string& buffer, std::string_view& text) {
  source.start_logical_line();
  if (source.peek() == EOF) return false;
  const char* start = source.next();
  const char* end = source.end();
  const char* stop = find_byte<'\n', '\r', '#', '\\', '\0'>(start, end);
  // The byte after the line end tells whether it is a pair; it must be in
  // the buffer too, since a refill overwrites the line, unless the input
  // ends with the buffer.
  if (stop + 1 < end && is_line_end_byte(*stop)) {
    text = std::string_view(start, static_cast<std::size_t>(stop - start));
    source.advance_to(completes_line_end(stop[0], stop[1]) ? stop + 2 : stop + 1);
    source.count_line_end();
    return true;
  }
  if (source.last_buffer() && (stop == end || (stop + 1 == end && is_line_end_byte(*stop)))) {
    text = std::string_view(start, static_cast<std::size_t>(stop - start));
    if (stop != end) source.count_line_end();
    source.advance_to(end);
    return true;
  }
  if (!read_one_line(source, buffer)) return false;
  text = buffer.c_str();
  return true;
}

bool read_one_line(FILE* stream, std::string& line) {
  ByteSource source(stream);
  bool taken = read_one_line(source, line);
  source.give_back();
  return taken;
}

std::string trim_string(std::string_view text) { return std::string(trim_view(text)); }
