/*
 * Builds JSON text by appending to one string, while a stack of open containers decides commas,
 * line ends and indentation. Keys, scalars and opening brackets go through before_value(), so
 * callers never write a separator themselves. They must pair each begin with its end and follow
 * key() with exactly one value. finish() moves the text out, so it comes last.
 */
#include "json_writer.h"

#include "json_text.h"

void JsonWriter::new_line() {
  out_ += '\n';
  // The indent follows the number of containers open now, so the stack must be up to date before
  // the call: two open containers give four spaces.
  out_.append(2 * open_.size(), ' ');
}

// The separator before a member: none after a key, else a comma after an
// earlier member, and the line end of a container of lines.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;
  Container& container = open_.back();
  if (!container.empty) out_ += container.layout == Layout::lines ? "," : ", ";
  if (container.layout == Layout::lines) new_line();
  container.empty = false;
}

void JsonWriter::open(char bracket, Layout layout) {
  // Comes before the push, because the separator and indent belong to the enclosing container, not
  // to the new one.
  before_value();
  out_ += bracket;
  // Inside a one-line container everything stays on the line.
  bool one_line =
      layout == Layout::one_line || (!open_.empty() && open_.back().layout == Layout::one_line);
  open_.push_back({one_line ? Layout::one_line : Layout::lines});
}

void JsonWriter::close(char bracket) {
  Container container = open_.back();
  open_.pop_back();
  // The container is already popped, so the bracket lines up with the line that opened it; an
  // empty one closes at once, as {} or [].
  if (!container.empty && container.layout == Layout::lines) new_line();
  out_ += bracket;
}

void JsonWriter::begin_object(Layout layout) { open('{', layout); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array(Layout layout) { open('[', layout); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name, InvalidByteForm::surrogate);
  out_ += ": ";
  // Makes the next before_value() write nothing, so the value follows its key with no comma or new
  // line.
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text, InvalidByteForm::surrogate);
}

void JsonWriter::optional_string(const std::optional<std::string>& text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void JsonWriter::optional_string(const OptionalText& text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void JsonWriter::string_or_null(std::string_view text) {
  if (text.empty()) {
    null();
  } else {
    string(text);
  }
}

void JsonWriter::number(long long value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::strings(const std::vector<std::string>& texts) {
  begin_array(Layout::one_line);
  for (const std::string& text : texts) string(text);
  end_array();
}

std::string JsonWriter::finish() {
  out_ += '\n';
  return std::move(out_);
}
