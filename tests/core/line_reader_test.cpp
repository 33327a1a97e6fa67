#include "line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "byte_stream.h"
#include "case_names.h"
#include "fixtures.h"
#include "platform.h"

namespace {

// Every logical line of the bytes. Checks on the way that the call that
// reports the end leaves the buffer empty and that the end is sticky.
std::vector<std::string> logical_lines(const std::string& bytes) {
  FileHandle file = stream_of(bytes);
  EXPECT_NE(file, nullptr);
  std::vector<std::string> lines;
  if (!file) return lines;
  std::string line = "left over from an earlier call";
  while (read_one_line(file.get(), line)) lines.push_back(line);
  EXPECT_EQ(line, "") << "buffer after the end of the stream";
  EXPECT_FALSE(read_one_line(file.get(), line)) << "a second call after the end";
  return lines;
}

struct LineCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.label << ": " << testing::PrintToString(c.bytes);
}

class ReadOneLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadOneLine, YieldsTheLogicalLines) {
  EXPECT_EQ(logical_lines(GetParam().bytes), GetParam().lines);
}

const LineCase line_cases[] = {
    // Line ends.
    {"empty file", "", {}},
    {"single LF", "\n", {""}},
    {"LF", "a\nb\n", {"a", "b"}},
    {"CR", "a\rb\r", {"a", "b"}},
    {"CRLF", "a\r\nb\r\n", {"a", "b"}},
    {"LFCR", "a\n\rb\n\r", {"a", "b"}},
    {"LF LF is two line ends", "a\n\nb", {"a", "", "b"}},
    {"CR CR is two line ends", "a\r\rb", {"a", "", "b"}},
    {"CRLF CRLF is two line ends", "a\r\n\r\nb", {"a", "", "b"}},
    {"LFCR then LF", "a\n\r\nb", {"a", "", "b"}},
    {"CR at the end of the file", "a\r", {"a"}},
    {"last line without line end", "a\nlast", {"a", "last"}},
    {"blank lines keep their spaces", "  \n\t\n", {"  ", "\t"}},
    // Continuations.
    {"backslash LF joins", "a\\\nb", {"ab"}},
    {"backslash CRLF joins", "a\\\r\nb", {"ab"}},
    {"backslash CR joins", "a\\\rb", {"ab"}},
    {"backslash LFCR joins", "a\\\n\rb", {"ab"}},
    {"no blank is inserted", "a \\\n  b", {"a   b"}},
    {"continuation then empty line", "a\\\n\n", {"a"}},
    {"continuation then CRLF line end", "a\\\r\n\r\nb", {"a", "b"}},
    {"continuation at the end of the file", "a\\\n", {"a"}},
    {"several continuations", "a\\\nb\\\nc\nd", {"abc", "d"}},
    // Comments.
    {"comment removes the rest", "x = 1 # 2\n", {"x = 1 "}},
    {"comment-only line", "# only a comment\nName: x\n", {"", "Name: x"}},
    {"comment cannot be continued", "# comment \\\nName: x\n", {"", "Name: x"}},
    {"backslash after a value's comment", "a # c \\\nb", {"a ", "b"}},
    {"backslash in a comment at the end of the file", "#\\", {""}},
    {"escaped hash", "x = 1 \\# 2\n", {"x = 1 # 2"}},
    {"escaped hash then a comment", "\\#x # y\nz", {"#x ", "z"}},
    // Other backslash pairs.
    {"backslash pair kept", "a\\tb\n", {"a\\tb"}},
    {"escaped quote kept", "a\\'b\\\"c\n", {"a\\'b\\\"c"}},
    {"backslash last byte of the file", "a\\", {"a\\"}},
    {"lone backslash file", "\\", {"\\"}},
    {"two backslashes before LF end the line", "a\\\\\nb", {"a\\\\", "b"}},
    {"three backslashes before LF join", "a\\\\\\\nb", {"a\\\\b"}},
    {"escaped backslash then a comment", "a\\\\#c\nb", {"a\\\\", "b"}},
    // NUL bytes are stored.
    {"NUL inside a line", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    {"high bytes pass", "\xC3\xA9\xFF\n", {"\xC3\xA9\xFF"}},
};

INSTANTIATE_TEST_SUITE_P(Table, ReadOneLine, testing::ValuesIn(line_cases), CaseLabel());

TEST(ReadOneLineStream, LeavesTheStreamJustAfterTheLineEnd) {
  FileHandle file = stream_of("one\r\ntwo\n\rthree\r\rfour");
  ASSERT_NE(file, nullptr);
  std::string line;
  ASSERT_TRUE(read_one_line(file.get(), line));
  EXPECT_EQ(getc(file.get()), 't');
  ungetc('t', file.get());
  ASSERT_TRUE(read_one_line(file.get(), line));
  EXPECT_EQ(line, "two");
  EXPECT_EQ(getc(file.get()), 't');
  ungetc('t', file.get());
  ASSERT_TRUE(read_one_line(file.get(), line));
  EXPECT_EQ(line, "three");
  EXPECT_EQ(getc(file.get()), '\r') << "a CR after a CR is a line end of its own";
}

TEST(ReadOneLineStream, HasNoLineLengthLimit) {
  std::string half(100000, 'x');
  EXPECT_EQ(logical_lines(half + "\\\n" + half + "\n"), std::vector<std::string>{half + half});
}

// A descriptor read with a limit: up to it the bytes read as without one;
// one byte past it ends the input, and over_limit tells the two apart.
TEST(ByteSourceLimit, EndsTheInputPastTheLimitAndSaysSo) {
  TempDir dir;
  const std::string text = "a=1\n# c\nb=2\n";  // 14 bytes
  struct LimitCase {
    std::size_t limit;
    bool over;
    std::vector<std::string> lines;  // the lines read before the end
  };
  const LimitCase cases[] = {
      {SIZE_MAX, false, {"a=1", "", "b=2"}},
      {text.size(), false, {"a=1", "", "b=2"}},
      // The buffer that crossed the limit is dropped whole.
      {text.size() - 1, true, {}},
  };
  std::string path = dir.write("f.qx", text);
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.limit);
    Descriptor fd(open(path.c_str(), O_RDONLY));
    ASSERT_TRUE(fd);
    ByteSource source(fd.get(), c.limit);
    std::vector<std::string> lines;
    std::string line;
    while (read_one_line(source, line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(source.over_limit(), c.over);
    EXPECT_EQ(source.offset(), c.over ? 0 : text.size());
  }
}

// A descriptor given the file's size ends once that many bytes came: what
// was written after the first read is not read (without the size it is),
// and the last line, with or without its line end, reads as ever.
TEST(ByteSourceSize, EndsAtTheSizeGiven) {
  struct SizeCase {
    std::string text;
    std::vector<std::string> lines;
  };
  const SizeCase cases[] = {
      {"a=1\n# c\nb=2\n", {"a=1", "", "b=2"}},
      {"a=1\r\nb=2", {"a=1", "b=2"}},
      {"a\\\n=1\nb\\", {"a=1", "b\\"}},
      {"x\ry\r", {"x", "y"}},
  };
  TempDir dir;
  for (const SizeCase& c : cases) {
    for (std::size_t size : {c.text.size(), SIZE_MAX}) {
      SCOPED_TRACE(testing::PrintToString(c.text) + (size == SIZE_MAX ? " unsized" : " sized"));
      std::string path = dir.write("f.qx", c.text);
      Descriptor fd(open(path.c_str(), O_RDONLY));
      ASSERT_TRUE(fd);
      ByteSource source(fd.get(), SIZE_MAX, size);
      std::vector<std::string> lines;
      std::string buffer;
      std::string_view line;
      while (read_line_text(source, buffer, line)) {
        if (lines.empty()) {
          FileHandle file(fopen(path.c_str(), "a"));
          ASSERT_TRUE(file);
          fputs("c=3\n", file.get());
        }
        lines.emplace_back(line);
      }
      if (size != SIZE_MAX) {
        EXPECT_EQ(lines, c.lines);
      }
      EXPECT_EQ(source.offset(), c.text.size() + (size == SIZE_MAX ? 4 : 0));
    }
  }
}

// Before each logical line, line_ends() + 1 is the physical line where it
// starts and offset() the byte where it starts, by the rule of line ends
// (CR LF and LF CR are one; a continuation and a comment end still count).
TEST(ByteSourceLimit, CountsPhysicalLinesAndBytes) {
  const std::string text = "a\r\nb\\\nc\n\rd # x\n\n\re\\\r\nf";
  struct Start {
    std::size_t line;
    std::size_t offset;
    std::string text;
  };
  const std::vector<Start> expected = {
      {1, 0, "a"}, {2, 3, "bc"}, {4, 9, "d "}, {5, 15, ""}, {6, 17, "ef"}};
  for (std::size_t chunk : {1, 2, 7, 4096}) {
    SCOPED_TRACE(chunk);
    ByteSource source(text, chunk);
    std::vector<Start> starts;
    std::string line;
    for (;;) {
      Start start{source.line_ends() + 1, source.offset(), ""};
      if (!read_one_line(source, line)) break;
      start.text = line;
      starts.push_back(start);
    }
    ASSERT_EQ(starts.size(), expected.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
      EXPECT_EQ(starts[i].line, expected[i].line) << i;
      EXPECT_EQ(starts[i].offset, expected[i].offset) << i;
      EXPECT_EQ(starts[i].text, expected[i].text) << i;
    }
    EXPECT_EQ(source.offset(), text.size());
  }
}

TEST(TrimString, RemovesTheSixWhitespaceBytesOnly) {
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
    bool whitespace =
        byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
    std::string edge(1, static_cast<char>(byte));
    std::string text = edge + edge + "a" + edge + "b" + edge + edge;
    std::string inner = "a" + edge + "b";
    EXPECT_EQ(trim_string(text), whitespace ? inner : text);
    EXPECT_EQ(is_space(static_cast<char>(byte)), whitespace);
  }
}

TEST(TrimString, EdgeCases) {
  EXPECT_EQ(trim_string(" \ta b\r\n"), "a b");
  EXPECT_EQ(trim_string(" \t\n\v\f\r"), "");
  EXPECT_EQ(trim_string(""), "");
  EXPECT_EQ(trim_string("x"), "x");
  EXPECT_EQ(trim_string("\xA0x\xA0"), "\xA0x\xA0");
}

}  // namespace
