// A strict reader of JSON documents (RFC 8259) for the tests of the
// structured output: the text must be valid UTF-8 and nothing but one value
// with whitespace around it. Objects keep their members in order; strings
// hold bytes, and a lone \udc80 to \udcff gives the byte 0x80 to 0xFF back,
// as the tool writes a byte that is not UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class JsonValue {
 public:
  enum class Type { null, boolean, number, string, array, object };

  Type type = Type::null;
  bool boolean = false;
  double number = 0;
  std::string text;                                        // a string's bytes
  std::vector<JsonValue> items;                            // an array's
  struct Member;
  std::vector<Member> members;  // an object's, in order

  bool is_null() const { return type == Type::null; }
  // The member named key of an object, or the item at index of an array;
  // throws std::out_of_range when there is none.
  const JsonValue& operator[](std::string_view key) const;
  const JsonValue& operator[](std::size_t index) const;
  bool has(std::string_view key) const;
  // The names of an object's members, in order.
  std::vector<std::string> keys() const;
};

struct JsonValue::Member {
  std::string key;
  JsonValue value;
};

// Throws std::runtime_error, naming the offset, for text that is not one
// valid document.
JsonValue parse_json(std::string_view text);
