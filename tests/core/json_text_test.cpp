// JSON strings: what is escaped, what passes, and the two forms of a byte
// that is not valid UTF-8.
#include "json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string latin1(const std::string& text) { return json_quote(text, InvalidByteForm::latin1); }
std::string surrogate(const std::string& text) {
  return json_quote(text, InvalidByteForm::surrogate);
}

TEST(JsonQuote, EscapesQuotesBackslashesAndControls) {
  for (auto quote : {latin1, surrogate}) {
    EXPECT_EQ(quote(""), "\"\"");
    EXPECT_EQ(quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(quote("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\"");
    EXPECT_EQ(quote(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001f\x7f\"");
    EXPECT_EQ(quote(std::string("a\0b", 3)), "\"a\\u0000b\"");
    EXPECT_EQ(quote("/x/"), "\"/x/\"");
    EXPECT_EQ(quote("caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d \xf0\x9f\x98\x80"),
              "\"caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d \xf0\x9f\x98\x80\"");
  }
}

TEST(JsonQuote, EscapesEachByteThatIsNotUtf8InTheFormAskedFor) {
  struct Case {
    std::string text;
    std::string as_latin1;
    std::string as_surrogate;
  };
  const Case cases[] = {
      {"caf\xe9", "\"caf\\u00e9\"", "\"caf\\udce9\""},           // Latin-1, not UTF-8
      {"\xc3", "\"\\u00c3\"", "\"\\udcc3\""},                    // cut short at the end
      {"\xc3x", "\"\\u00c3x\"", "\"\\udcc3x\""},                 // no continuation byte
      {"\xc0\xaf", "\"\\u00c0\\u00af\"", "\"\\udcc0\\udcaf\""},  // overlong form
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\"\\udced\\udca0\\udc80\""},  // a surrogate
      {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\"",
       "\"\\udcf4\\udc90\\udc80\\udc80\""},                            // past U+10FFFF
      {"\x80", "\"\\u0080\"", "\"\\udc80\""},                          // a lone continuation byte
      {"\xff\xc3\xa9", "\"\\u00ff\xc3\xa9\"", "\"\\udcff\xc3\xa9\""},  // then valid text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latin1(c.text), c.as_latin1);
    EXPECT_EQ(surrogate(c.text), c.as_surrogate);
  }
}

}  // namespace
