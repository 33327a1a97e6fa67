/*
 * Parses a JSON text by recursive descent into a tree of JsonValue and answers lookups on that
 * tree. A first pass checks the encoding of the whole text; then one cursor, at_, moves forward
 * through it, shared by the read methods. read_value picks a reader from the first character, and
 * the object and array readers call it back for nested values. An error at any depth throws out of
 * parse_json with the cursor's offset.
 */
#include "json_reader.h"

#include <cstdlib>

namespace {

// Holds only a view, so the text must outlive the reader. at_ never passes the end, which keeps
// substr in take from throwing.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  JsonValue document() {
    // Must come first: read_string copies bytes from 0x80 up unchecked, relying on this pass. On
    // success at_ is still 0.
    check_utf8();
    JsonValue value = read_value();
    skip_space();
    if (at_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("bad JSON at offset " + std::to_string(at_) + ": " + what);
  }

  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }

  // The whole text is UTF-8: no byte sequence outside the standard's forms.
  void check_utf8() {
    for (std::size_t i = 0; i < text_.size();) {
      unsigned char lead = byte(i);
      // C0 and C1 could only start overlong forms and F5 to FF would exceed U+10FFFF, so they get
      // length 0, as does a stray continuation byte.
      std::size_t length = lead < 0x80                    ? 1
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
      if (length == 0 || i + length > text_.size()) {
        at_ = i;
        fail("not UTF-8");
      }
      // Some leads narrow the range of the second byte: E0 and F0 to bar overlong forms, ED to bar
      // surrogates, F4 to stop at U+10FFFF. ED A0 80, which would be U+D800, fails because A0 is
      // above 9F.
      unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
      unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
      for (std::size_t k = 1; k < length; ++k) {
        unsigned char c = byte(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
          at_ = i;
          fail("not UTF-8");
        }
      }
      i += length;
    }
  }

  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Moves the cursor only on a match, so alternatives can be tried in turn. At the end of the text
  // substr is empty and no word matches.
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  void expect(char c) {
    skip_space();
    if (at_ >= text_.size() || text_[at_] != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }

  JsonValue read_value() {
    skip_space();
    if (at_ >= text_.size()) fail("no value");
    JsonValue value;
    char c = text_[at_];
    if (c == '{') {
      read_object(value);
    } else if (c == '[') {
      read_array(value);
    } else if (c == '"') {
      value.type = JsonValue::Type::string;
      value.text = read_string();
    } else if (take("true") || take("false")) {
      value.type = JsonValue::Type::boolean;
      // The cursor is now past the word: four back is 't' in true but 'a' in false.
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 4] == 't';
    } else if (take("null")) {
      value.type = JsonValue::Type::null;
    } else {
      // Any other character lands here, so the ']' in [1,] fails with "expected a digit".
      read_number(value);
    }
    return value;
  }

  void read_object(JsonValue& value) {
    value.type = JsonValue::Type::object;
    ++at_;
    skip_space();
    if (take("}")) return;
    for (;;) {
      skip_space();
      if (at_ >= text_.size() || text_[at_] != '"') fail("expected a member name");
      std::string key = read_string();
      expect(':');
      value.members.push_back({std::move(key), read_value()});
      skip_space();
      if (take("}")) return;
      // After a comma the loop demands another name, so {"a":1,} is rejected.
      expect(',');
    }
  }

  void read_array(JsonValue& value) {
    value.type = JsonValue::Type::array;
    ++at_;
    skip_space();
    if (take("]")) return;
    for (;;) {
      value.items.push_back(read_value());
      skip_space();
      if (take("]")) return;
      expect(',');
    }
  }

  void read_number(JsonValue& value) {
    std::size_t start = at_;
    take("-");
    auto digits = [&] {
      std::size_t first = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      if (at_ == first) fail("expected a digit");
      return at_ - first;
    };
    // A leading zero ends the integer part: in 01 the 1 is left unread, and the caller rejects it.
    if (text_.substr(at_, 1) == "0") {
      ++at_;
    } else {
      digits();
    }
    if (take(".")) digits();
    if (take("e") || take("E")) {
      if (!take("+")) take("-");
      digits();
    }
    value.type = JsonValue::Type::number;
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    value.number = std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
  }

  unsigned read_hex4() {
    if (at_ + 4 > text_.size()) fail("short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        code |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        code |= c - 'A' + 10;
      } else {
        fail("bad \\u escape");
      }
    }
    return code;
  }

  // Each continuation byte carries six bits: 0x20AC becomes E2 82 AC.
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // A \u escape: a character, a surrogate pair, or a lone \udc80 to \udcff
  // that stands for one byte.
  void read_unicode_escape(std::string& out) {
    unsigned code = read_hex4();
    // Tested before the lone low surrogate error below, which would otherwise catch this range.
    // The byte goes in raw, so the result need not be valid UTF-8.
    if (code >= 0xDC80 && code <= 0xDCFF) {
      out += static_cast<char>(code - 0xDC00);
      return;
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (!take("\\u")) fail("high surrogate alone");
      unsigned low = read_hex4();
      if (low < 0xDC00 || low > 0xDFFF) fail("high surrogate without a low one");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      fail("low surrogate alone");
    }
    append_utf8(out, code);
  }

  // Starts on the opening quote and leaves the cursor past the closing one.
  std::string read_string() {
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail("unterminated string");
      char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control byte in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) fail("unterminated escape");
      char escaped = text_[at_++];
      switch (escaped) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': read_unicode_escape(out); break;
        default: fail("bad escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// When a name is repeated, the first member wins. A parsed value that is not an object has no
// members, so any key throws.
const JsonValue& JsonValue::operator[](std::string_view key) const {
  for (const Member& member : members) {
    if (member.key == key) return member.value;
  }
  throw std::out_of_range("no member " + std::string(key));
}

const JsonValue& JsonValue::operator[](std::size_t index) const { return items.at(index); }

bool JsonValue::has(std::string_view key) const {
  for (const Member& member : members) {
    if (member.key == key) return true;
  }
  return false;
}

// A repeated name appears once per occurrence.
std::vector<std::string> JsonValue::keys() const {
  std::vector<std::string> names;
  for (const Member& member : members) names.push_back(member.key);
  return names;
}

// The result owns its strings, so it may outlive text.
JsonValue parse_json(std::string_view text) { return Reader(text).document(); }
