// JsonWriter: one JSON document (RFC 8259, UTF-8) built into a string.
// Containers stand one member a line, indented by two spaces a level, unless
// opened as one-line containers (a flag, a requirement), whose members
// follow each other on the line. Strings may hold any bytes: a byte that is
// not part of valid UTF-8 is written \udcXX (json_text.h), so that the
// document describes any package file exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

class JsonWriter {
 public:
  enum class Layout { lines, one_line };

  // Room for a document of a few dozen packages from the start.
  JsonWriter() { out_.reserve(64 * 1024); }

  void begin_object(Layout layout = Layout::lines);
  void end_object();
  void begin_array(Layout layout = Layout::lines);
  void end_array();

  // The name of the next member of the object being written.
  void key(std::string_view name);

  void string(std::string_view text);
  // The text, or null when there is none.
  void optional_string(const std::optional<std::string>& text);
  void optional_string(const OptionalText& text);
  // The text, or null when it is empty.
  void string_or_null(std::string_view text);
  void number(long long value);
  void boolean(bool value);
  void null();

  // An array of the texts, on one line.
  void strings(const std::vector<std::string>& texts);

  // The document, with a line end after it, once the outermost container
  // is closed.
  std::string finish();

 private:
  struct Container {
    Layout layout;
    bool empty = true;
  };

  void before_value();
  void open(char bracket, Layout layout);
  void close(char bracket);
  void new_line();

  std::string out_;
  std::vector<Container> open_;
  bool after_key_ = false;
};
