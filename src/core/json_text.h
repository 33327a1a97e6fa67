// JSON strings (RFC 8259) for the programs' structured output. Valid UTF-8
// passes unchanged; '"', '\\' and the control bytes are escaped; each byte
// that is not part of a valid UTF-8 sequence becomes one escape, in the
// form the caller names, so that any bytes can be written and told apart
// from text.
#pragma once

#include <string>
#include <string_view>

// How a byte that is not valid UTF-8 (0x80 to 0xFF) is written.
enum class InvalidByteForm {
  // \u0080 to \u00ff: the checker's documented form. Valid text never
  // escapes to it, but a decoder turns it into U+0080 to U+00FF like text.
  latin1,
  // \udc80 to \udcff, a lone low surrogate, as Python's "surrogateescape"
  // writes it: no valid text decodes to U+DC80 to U+DCFF, so a decoder that
  // keeps lone surrogates gets the byte back.
  surrogate,
};

// Appends text as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text, InvalidByteForm form);

// text as a JSON string, quotes included.
std::string json_quote(std::string_view text, InvalidByteForm form);
