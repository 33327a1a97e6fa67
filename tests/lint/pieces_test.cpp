// The pure pieces of quarnix-lint: physical line numbers, keyword
// suggestions, JSON strings and the report forms, the linker's search
// directories, and the list of checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "case_names.h"
#include "findings.h"
#include "fixtures.h"
#include "libraries.h"
#include "line_map.h"
#include "line_reader.h"
#include "platform.h"
#include "suggestion.h"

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

TEST(EditDistance, CountsEditsIgnoringCase) {
  EXPECT_EQ(edit_distance("Requires", "Requires"), 0u);
  EXPECT_EQ(edit_distance("CFLAGS", "Cflags"), 0u);
  EXPECT_EQ(edit_distance("Requries", "Requires"), 1u);  // two adjacent bytes swapped
  EXPECT_EQ(edit_distance("Lib", "Libs"), 1u);
  EXPECT_EQ(edit_distance("Nmae", "Name"), 1u);
  EXPECT_EQ(edit_distance("Verison", "Version"), 1u);
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
  EXPECT_EQ(edit_distance("", "URL"), 3u);
  EXPECT_EQ(edit_distance("abc", ""), 3u);
}

struct SuggestionCase {
  const char* word;
  const char* meant;  // null: no suggestion
};

void PrintTo(const SuggestionCase& c, std::ostream* os) { *os << c.word; }

class KeywordSuggestion : public testing::TestWithParam<SuggestionCase> {};

TEST_P(KeywordSuggestion, NamesTheClosestKeywordOrNone) {
  const std::vector<std::string_view> keywords = {
      "Name", "Description", "Version", "Requires.private", "Requires", "Libs.private",
      "Libs", "Cflags",      "CFlags",  "Conflicts",        "URL"};
  std::optional<std::string> meant = closest_word(GetParam().word, keywords);
  if (GetParam().meant) {
    EXPECT_EQ(meant, std::optional<std::string>(GetParam().meant));
  } else {
    EXPECT_EQ(meant, std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Suggestion, KeywordSuggestion,
    testing::Values(
        SuggestionCase{"Requries", "Requires"}, SuggestionCase{"CFLAGS", "Cflags"},
        SuggestionCase{"cflags", "Cflags"}, SuggestionCase{"requires.private", "Requires.private"},
        SuggestionCase{"Require", "Requires"}, SuggestionCase{"Libs.Private", "Libs.private"},
        SuggestionCase{"Url", "URL"}, SuggestionCase{"Descripton", "Description"},
        SuggestionCase{"Conflict", "Conflicts"}, SuggestionCase{"Nmae", "Name"},
        SuggestionCase{"Homepage", nullptr}, SuggestionCase{"Licence", nullptr},
        SuggestionCase{"X", nullptr}, SuggestionCase{"URI2", nullptr}, SuggestionCase{"", nullptr}),
    [](const testing::TestParamInfo<SuggestionCase>& info) {
      return test_name_of(info.param.word);
    });

TEST(JsonQuote, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(json_quote(""), "\"\"");
  EXPECT_EQ(json_quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(json_quote("\n\r\t\b\f"), "\"\\n\\r\\t\\b\\f\"");
  EXPECT_EQ(json_quote(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001f\x7f\"");
  EXPECT_EQ(json_quote(std::string("a\0b", 3)), "\"a\\u0000b\"");
  EXPECT_EQ(json_quote("/x/"), "\"/x/\"");
}

TEST(JsonQuote, KeepsValidUtf8AndEscapesOtherBytes) {
  EXPECT_EQ(json_quote("caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d \xf0\x9f\x98\x80"),
            "\"caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d \xf0\x9f\x98\x80\"");
  EXPECT_EQ(json_quote("caf\xe9"), "\"caf\\u00e9\"");                  // Latin-1, not UTF-8
  EXPECT_EQ(json_quote("\xc3"), "\"\\u00c3\"");                        // cut short at the end
  EXPECT_EQ(json_quote("\xc3x"), "\"\\u00c3x\"");                      // no continuation byte
  EXPECT_EQ(json_quote("\xc0\xaf"), "\"\\u00c0\\u00af\"");             // overlong form
  EXPECT_EQ(json_quote("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\"");  // a surrogate
  EXPECT_EQ(json_quote("\xf4\x90\x80\x80"), "\"\\u00f4\\u0090\\u0080\\u0080\"");  // past U+10FFFF
  EXPECT_EQ(json_quote("\x80"), "\"\\u0080\"");  // a lone continuation byte
}

TEST(Report, TextAndJsonFormsOfTheSameFindings) {
  std::vector<Finding> findings = {
      {"a.qx", 0, Check::missing_field, "Package 'a' has no Name: field"},
      {"a.qx", 4, Check::unknown_keyword, "unknown keyword 'Requries' (did you mean 'Requires'?)"},
  };
  EXPECT_EQ(findings_as_text(findings),
            "a.qx:0: error: Package 'a' has no Name: field [missing-field]\n"
            "a.qx:4: warning: unknown keyword 'Requries' (did you mean 'Requires'?) "
            "[unknown-keyword]\n");
  EXPECT_EQ(findings_as_json(findings),
            "[\n"
            "  {\"file\": \"a.qx\", \"line\": 0, \"severity\": \"error\", \"check\": "
            "\"missing-field\", \"message\": \"Package 'a' has no Name: field\"},\n"
            "  {\"file\": \"a.qx\", \"line\": 4, \"severity\": \"warning\", \"check\": "
            "\"unknown-keyword\", \"message\": \"unknown keyword 'Requries' (did you mean "
            "'Requires'?)\"}\n"
            "]\n");
  EXPECT_EQ(findings_as_text({}), "");
  EXPECT_EQ(findings_as_json({}), "[]\n");
}

TEST(Report, SortsByFileThenLineKeepingTheOrderOfOneLine) {
  std::vector<Finding> findings = {
      {"b.qx", 1, Check::ignored_line, "1"},      {"a.qx", 7, Check::unused_variable, "2"},
      {"a.qx", 3, Check::missing_directory, "3"}, {"a.qx", 3, Check::linker_flag_in_cflags, "4"},
      {"a.qx", 0, Check::missing_field, "5"},     {"a.qx", 3, Check::library_not_found, "6"},
  };
  sort_findings(findings);
  std::string order;
  for (const Finding& finding : findings) order += finding.message;
  EXPECT_EQ(order, "534621");
}

TEST(Checks, TableFollowsTheEnumAndNamesAreUnique) {
  const std::vector<CheckInfo>& checks = all_checks();
  std::set<std::string> names;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(checks[i].check), i) << checks[i].name;
    EXPECT_TRUE(names.insert(checks[i].name).second) << checks[i].name;
    EXPECT_EQ(std::string(checks[i].name).find_first_not_of("abcdefghijklmnopqrstuvwxyz-"),
              std::string::npos);
  }
}

TEST(Checks, EveryCheckIsDocumentedInTheManualPage) {
  FileHandle page(fopen(QUARNIX_SOURCE_DIR "/man/quarnix-lint.1", "r"));
  ASSERT_TRUE(page);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, page.get())) > 0) text.append(buffer, n);
  for (const CheckInfo& info : all_checks()) {
    std::string entry = std::string(".It Sy ") + info.name + "\n";
    EXPECT_NE(text.find(entry), std::string::npos) << info.name;
  }
}

TEST(LinkerDirs, TheLibrariesLineOfTheCompilersReport) {
  EXPECT_EQ(parse_search_dirs("install: /usr/lib/gcc/x/12/\n"
                              "programs: =/usr/bin\n"
                              "libraries: =/usr/lib/gcc/x/12/:/usr/lib/x/::/lib\n"),
            std::optional<std::vector<std::string>>({"/usr/lib/gcc/x/12/", "/usr/lib/x/", "/lib"}));
  EXPECT_EQ(parse_search_dirs("libraries: =/a"), std::optional<std::vector<std::string>>({"/a"}));
  EXPECT_EQ(parse_search_dirs("programs: =/usr/bin\n"), std::nullopt);
  EXPECT_EQ(parse_search_dirs(" libraries: =/a\n"), std::nullopt);
}

TEST(LinkerDirs, FileNamesOfALibraryArgument) {
  EXPECT_EQ(library_file_names("z"), (std::vector<std::string>{"libz.so", "libz.a"}));
  EXPECT_EQ(library_file_names(":libz.so.1"), (std::vector<std::string>{"libz.so.1"}));
}

TEST(LinkerDirs, FindsSharedAndStaticLibrariesAndExactFiles) {
  TempDir dir;
  dir.write("one/libshared.so", "");
  dir.write("two/libstatic.a", "");
  dir.write("two/libexact.so.3", "");
  dir.mkdir("two/libdir.so");
  std::vector<std::string> dirs = {dir / "one", dir / "two"};
  EXPECT_TRUE(library_in_dirs("shared", dirs));
  EXPECT_TRUE(library_in_dirs("static", dirs));
  EXPECT_TRUE(library_in_dirs(":libexact.so.3", dirs));
  EXPECT_FALSE(library_in_dirs("exact", dirs));
  EXPECT_FALSE(library_in_dirs("dir", dirs));  // a directory is no library
  EXPECT_FALSE(library_in_dirs("shared", {dir / "two"}));
}

}  // namespace
