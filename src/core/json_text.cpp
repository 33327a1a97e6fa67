/*
 * Writes bytes as a quoted JSON string in one pass from left to right. Runs of plain ASCII are
 * copied whole; the byte that ends a run is then escaped, copied with the rest of its UTF-8
 * sequence, or escaped alone as invalid. Output is appended, so text already in the string stays.
 */
#include "json_text.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0 when the byte
// there does not start one.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The second byte has a narrower range after four leads: E0 and F0 would otherwise allow
    // overlong forms, ED the surrogates U+D800 to U+DFFF, F4 values above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid; this also keeps the reads below
  // in range.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

void append_escape(std::string& out, unsigned code) {
  char escape[8];
  snprintf(escape, sizeof escape, "\\u%04x", code);
  out += escape;
}

// An ASCII byte as it stands inside a JSON string.
void append_ascii(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (static_cast<unsigned char>(c) < 0x20) {
    append_escape(out, static_cast<unsigned char>(c));
  } else {
    out += c;
  }
}

// Whether the byte stands for itself inside a JSON string: printable ASCII
// but the quote and the backslash.
bool passes(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text, InvalidByteForm form) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && passes(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      append_ascii(out, text[i]);
      ++i;
    } else if (std::size_t length = utf8_sequence_length(text, i)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      append_escape(out, form == InvalidByteForm::surrogate ? 0xDC00u + byte : byte);
      // Only one byte is skipped, so the bytes after it are judged afresh: E2 82 41 gives an
      // escape for E2, one for 82, then a plain A.
      ++i;
    }
  }
  out += '"';
}

std::string json_quote(std::string_view text, InvalidByteForm form) {
  std::string out;
  append_json_string(out, text, form);
  return out;
}
