// The pure pieces of quarnix-lint: keyword suggestions, the report forms,
// the linker's search directories, and the list of checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "case_names.h"
#include "findings.h"
#include "fixtures.h"
#include "libraries.h"
#include "platform.h"
#include "suggestion.h"

namespace {

// Calls the checker's helper functions directly, without starting the program, so a failure points
// at one function. Edit distances come first, then the keyword suggestions, whose expected answers
// are zero or one edit away. The report tests build findings by hand and compare the exact text,
// JSON and order, and the table of checks is held against its enum and the manual page. The linker
// tests parse a compiler's report, then look for libraries in a scratch directory. No test leaves
// state for another.
TEST(EditDistance, CountsEditsIgnoringCase) {
  EXPECT_EQ(edit_distance("Requires", "Requires"), 0u);
  EXPECT_EQ(edit_distance("CFLAGS", "Cflags"), 0u);
  EXPECT_EQ(edit_distance("Requries", "Requires"), 1u);  // two adjacent bytes swapped
  EXPECT_EQ(edit_distance("Lib", "Libs"), 1u);
  EXPECT_EQ(edit_distance("Nmae", "Name"), 1u);
  EXPECT_EQ(edit_distance("Verison", "Version"), 1u);
  // Two replacements (k to s, e to i) and one added g make three edits.
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
  // Against an empty word the distance is the length of the other one, whichever side is empty.
  EXPECT_EQ(edit_distance("", "URL"), 3u);
  EXPECT_EQ(edit_distance("abc", ""), 3u);
}

struct SuggestionCase {
  const char* word;
  const char* meant;  // null: no suggestion
};

// GoogleTest finds this overload through the argument's type; without it, a failure would show the
// struct as raw bytes, which are pointer values here.
void PrintTo(const SuggestionCase& c, std::ostream* os) { *os << c.word; }

class KeywordSuggestion : public testing::TestWithParam<SuggestionCase> {};

TEST_P(KeywordSuggestion, NamesTheClosestKeywordOrNone) {
  // "Cflags" stands before "CFlags" on purpose: with case ignored, both are at distance 0 from
  // "CFLAGS", and the cases below expect the earlier one.
  const std::vector<std::string_view> keywords = {
      "Name", "Description", "Version", "Requires.private", "Requires", "Libs.private",
      "Libs", "Cflags",      "CFlags",  "Conflicts",        "URL"};
  std::optional<std::string> meant = closest_word(GetParam().word, keywords);
  if (GetParam().meant) {
    // The expected word is wrapped in an optional, so a missing suggestion fails the comparison
    // instead of being dereferenced.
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
      // GoogleTest wants unique, nonempty names of letters, digits and underscores, so
      // "requires.private" and the empty word cannot be used as they stand.
      return test_name_of(info.param.word);
    });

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
  // Without findings the JSON form is still a complete document, an empty array, while the text
  // form is empty.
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
    // A check's enum value must equal its row, so a check added to one has to be added at the same
    // place in the other.
    EXPECT_EQ(static_cast<std::size_t>(checks[i].check), i) << checks[i].name;
    EXPECT_TRUE(names.insert(checks[i].name).second) << checks[i].name;
    EXPECT_EQ(std::string(checks[i].name).find_first_not_of("abcdefghijklmnopqrstuvwxyz-"),
              std::string::npos);
  }
}

TEST(Checks, EveryCheckIsDocumentedInTheManualPage) {
  FileHandle page(fopen(QUARNIX_SOURCE_DIR "/man/quarnix-lint.1", "r"));
  // An assertion, not an expectation: reading from a null handle below must not happen.
  ASSERT_TRUE(page);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, page.get())) > 0) text.append(buffer, n);
  for (const CheckInfo& info : all_checks()) {
    // The closing newline makes the whole name match, so an entry for a longer name that merely
    // begins with this one does not count.
    std::string entry = std::string(".It Sy ") + info.name + "\n";
    EXPECT_NE(text.find(entry), std::string::npos) << info.name;
  }
}

TEST(LinkerDirs, TheLibrariesLineOfTheCompilersReport) {
  // Only the libraries line is used: its leading "=" goes, the empty entry between the two colons
  // is dropped, and trailing slashes stay.
  EXPECT_EQ(parse_search_dirs("install: /usr/lib/gcc/x/12/\n"
                              "programs: =/usr/bin\n"
                              "libraries: =/usr/lib/gcc/x/12/:/usr/lib/x/::/lib\n"),
            std::optional<std::vector<std::string>>({"/usr/lib/gcc/x/12/", "/usr/lib/x/", "/lib"}));
  EXPECT_EQ(parse_search_dirs("libraries: =/a"), std::optional<std::vector<std::string>>({"/a"}));
  EXPECT_EQ(parse_search_dirs("programs: =/usr/bin\n"), std::nullopt);
  // The label has to start the line; an indented one gives no result at all, not an empty list.
  EXPECT_EQ(parse_search_dirs(" libraries: =/a\n"), std::nullopt);
}

TEST(LinkerDirs, FileNamesOfALibraryArgument) {
  EXPECT_EQ(library_file_names("z"), (std::vector<std::string>{"libz.so", "libz.a"}));
  // A leading colon asks for exactly that file name, with no "lib" prefix or suffix added.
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
  // Only libexact.so.3 exists, and a plain name asks for libexact.so or libexact.a.
  EXPECT_FALSE(library_in_dirs("exact", dirs));
  EXPECT_FALSE(library_in_dirs("dir", dirs));  // a directory is no library
  EXPECT_FALSE(library_in_dirs("shared", {dir / "two"}));
}

}  // namespace
