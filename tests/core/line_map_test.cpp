// Physical line numbers with the line reader's rule of line ends: where each
// logical line starts, by an offset (the checker's way, through a stream's
// position) and by its index (physical_line_of).
#include "line_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "case_names.h"
#include "line_reader.h"
#include "platform.h"

namespace {

// The line map's number for the start of every logical line the line reader
// delivers from bytes.
std::vector<int> logical_line_starts(const std::string& bytes) {
  FileHandle stream = stream_of(bytes);
  LineMap map(bytes);
  std::vector<int> numbers;
  std::string line;
  for (;;) {
    long offset = ftell(stream.get());
    if (!read_one_line(stream.get(), line)) break;
    numbers.push_back(map.line_at(static_cast<std::size_t>(offset)));
  }
  return numbers;
}

struct LineCase {
  const char* label;
  std::string bytes;
  std::vector<int> starts;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.label << ": " << testing::PrintToString(c.bytes);
}

class LineNumbers : public testing::TestWithParam<LineCase> {};

TEST_P(LineNumbers, MatchWhereEachLogicalLineStarts) {
  EXPECT_EQ(logical_line_starts(GetParam().bytes), GetParam().starts);
}

TEST_P(LineNumbers, ByIndexAgreeWithTheOffsets) {
  const LineCase& c = GetParam();
  for (std::size_t i = 0; i < c.starts.size(); ++i) {
    EXPECT_EQ(physical_line_of(c.bytes, i), c.starts[i]) << "logical line " << i;
  }
  EXPECT_EQ(physical_line_of(c.bytes, c.starts.size()), 0);  // past the last line
}

INSTANTIATE_TEST_SUITE_P(
    LineMap, LineNumbers,
    testing::Values(
        LineCase{"LineFeeds", "a\nb\nc\n", {1, 2, 3}}, LineCase{"NoFinalLineEnd", "a\nb", {1, 2}},
        LineCase{"CrLf", "a\r\nb\r\nc", {1, 2, 3}}, LineCase{"LoneCr", "a\rb\rc", {1, 2, 3}},
        LineCase{"LfCrIsOneLineEnd", "a\n\rb", {1, 2}}, LineCase{"LfLfIsTwo", "a\n\nb", {1, 2, 3}},
        LineCase{"CrCrIsTwo", "a\r\rb", {1, 2, 3}},
        LineCase{"CrLfCrLfIsTwo", "a\r\n\r\nb", {1, 2, 3}},
        LineCase{"Continuation", "a\\\nb\nc", {1, 3}},
        LineCase{"ContinuationWithCrLf", "a\\\r\nb\\\r\nc\r\nd", {1, 4}},
        LineCase{"ContinuationWithLfCr", "a\\\n\rb\nc", {1, 3}},
        LineCase{"CommentDoesNotContinue", "# x \\\nName: a\n", {1, 2}},
        LineCase{"EscapedBackslashEndsTheLine", "a\\\\\nb", {1, 2}},
        LineCase{"OneLineFeed", "\n", {1}}, LineCase{"Empty", "", {}}),
    CaseLabel());

TEST(LineMap, OffsetsInsideAndAtTheEnd) {
  LineMap map("ab\r\ncd\n");
  EXPECT_EQ(map.line_at(0), 1);
  EXPECT_EQ(map.line_at(3), 1);  // the line feed of CR LF still ends line 1
  EXPECT_EQ(map.line_at(4), 2);
  EXPECT_EQ(map.line_at(7), 3);  // the end, after the last line end
}

}  // namespace
