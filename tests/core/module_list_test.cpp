/*
 * Feeds requirement lists as text to parse_module_list and split_module_list, and whole field
 * values to parse_requires, parse_requires_private and parse_conflicts, then compares the parsed
 * entries with expected ones. The parsed lists are first copied into plain Entry values, which
 * gtest can compare and print. Inputs that must end the process run inside EXPECT_EXIT, in a child
 * process, so the diagnostics switch set there does not reach the other tests. The field tests
 * share a fixture with one fresh Package per test, because what an earlier call stored decides how
 * a repeated field is treated.
 */
#include "module_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "package.h"
#include "texts.h"

namespace {

using testing::ExitedWithCode;

const std::string kPath = "/pkgs/demo.qx";
const std::string kCommandLine = "(command line arguments)";

// A Requirement copied into ordinary strings. The owner is left out, so equality of entries says
// nothing about it and the owner has to be checked separately.
struct Entry {
  std::string name;
  Comparison comparison;
  std::optional<std::string> version;

  bool operator==(const Entry&) const = default;
};

// gtest finds this by argument-dependent lookup when a comparison fails. A missing version prints
// as none without quotes, so it can be told from a version that is an empty string.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{'" << e.name << "', " << e.comparison << ", "
      << (e.version ? "'" + *e.version + "'" : std::string("none")) << "}";
}

std::vector<Entry> entries_of(const ArenaList<Requirement>& list) {
  std::vector<Entry> entries;
  for (const Requirement& r : list) {
    // The version is reached through a pointer that is null when the entry has no comparison, so
    // it is tested before it is read.
    entries.push_back({r.name.str(), r.comparison,
                       r.version ? std::optional<std::string>(r.version->str()) : std::nullopt});
  }
  return entries;
}

// An entry with no operator: CMP_ANY goes together with an absent version, not an empty one.
Entry any(const std::string& name) {
  return {name, CMP_ANY, std::nullopt};
}
Entry cmp(const std::string& name, Comparison c, const std::string& version) {
  return {name, c, version};
}

struct ListCase {
  std::string text;
  std::vector<Entry> entries;
};

// An operator counts only as a word of its own after a name. So "foo>=1.2" is one name, a leading
// ">=" is a name too, and in "foo >= 1.0<2" the version runs on to the next blank or comma and
// becomes "1.0<2". Commas and blanks separate alike, and several in a row make no empty entry. The
// byte A0 is not a blank, so it stays in the name.
TEST(ParseModuleList, Entries) {
  const ListCase cases[] = {
      {"", {}},
      {"foo", {any("foo")}},
      {"foo >= 1.2, bar", {cmp("foo", CMP_GE, "1.2"), any("bar")}},
      {"foo bar baz", {any("foo"), any("bar"), any("baz")}},
      {"foo,bar,baz", {any("foo"), any("bar"), any("baz")}},
      {"foo , bar", {any("foo"), any("bar")}},
      {"foo >=   1.2", {cmp("foo", CMP_GE, "1.2")}},
      {"foo>=1.2", {any("foo>=1.2")}},
      {">= 1.2", {any(">="), any("1.2")}},
      {", foo", {any("foo")}},
      {"foo,,bar", {any("foo"), any("bar")}},
      {"foo = 1.0 2.0", {cmp("foo", CMP_EQ, "1.0"), any("2.0")}},
      {"foo >= 1.0<2", {cmp("foo", CMP_GE, "1.0<2")}},
      {"a<b >= 1", {cmp("a<b", CMP_GE, "1")}},
      {"a < 1", {cmp("a", CMP_LT, "1")}},
      {"a > 1", {cmp("a", CMP_GT, "1")}},
      {"a <= 1", {cmp("a", CMP_LE, "1")}},
      {"a >= 1", {cmp("a", CMP_GE, "1")}},
      {"a = 1", {cmp("a", CMP_EQ, "1")}},
      {"a != 1", {cmp("a", CMP_NE, "1")}},
      {"foo >= 1.2,bar", {cmp("foo", CMP_GE, "1.2"), any("bar")}},
      {"foo >= 1.2 ,bar", {cmp("foo", CMP_GE, "1.2"), any("bar")}},
      {"a >= 1 b < 2, c", {cmp("a", CMP_GE, "1"), cmp("b", CMP_LT, "2"), any("c")}},
      {"foo\t>=\v1.2\nbar\fbaz", {cmp("foo", CMP_GE, "1.2"), any("bar"), any("baz")}},
      {"a\xA0>= 1", {any("a\xA0>="), any("1")}},
      {"dir/foo.qx = 2", {cmp("dir/foo.qx", CMP_EQ, "2")}},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(entries_of(parse_module_list(nullptr, c.text, kPath)), c.entries)
        << "text: '" << c.text << "'";
  }
}

// The owner is stored as given in each entry of the list, and null is accepted for a list that
// belongs to no package, such as one from the command line.
TEST(ParseModuleList, EntriesBelongToTheOwner) {
  Package owner;
  for (const Requirement& r : parse_module_list(&owner, "a, b >= 1", kPath)) {
    EXPECT_EQ(r.owner, &owner) << r.name;
  }
  for (const Requirement& r : parse_module_list(nullptr, "a, b >= 1", kCommandLine)) {
    EXPECT_EQ(r.owner, nullptr) << r.name;
  }
}

// Joined together, the pieces give back the input exactly. Separators go to the piece after them,
// so "foo ," splits into "foo" and " ,", and that second piece holds no name. A comma straight
// after an operator does not split: "foo >= ,bar" stays whole, which lets the parser report the
// missing version.
TEST(SplitModuleList, PiecesKeepTheirLeadingSeparators) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"foo", {"foo"}},
      {"foo >= 1.2, bar", {"foo >= 1.2", ", bar"}},
      {"foo,bar", {"foo", ",bar"}},
      {"a  b", {"a", "  b"}},
      {" , foo", {" , foo"}},
      {"foo = 1.0 2.0", {"foo = 1.0", " 2.0"}},
      {"foo >= ,bar", {"foo >= ,bar"}},
      {"foo ,", {"foo", " ,"}},
      {"foo >= 1 ", {"foo >= 1", " "}},
      {",,", {",,"}},
  };
  for (const auto& [text, pieces] : cases) {
    EXPECT_EQ(split_module_list(text), pieces) << "text: '" << text << "'";
  }
}

struct ErrorCase {
  std::string text;
  std::string message;  // %s stands for the label
};

// Fills in the first "%s" only. The message must contain one: otherwise find returns npos and
// replace throws std::out_of_range.
std::string with_label(const std::string& message, const std::string& label) {
  std::string text = message;
  text.replace(text.find("%s"), 2, label);
  return text;
}

TEST(ParseModuleList, SyntaxErrorsEndTheProcess) {
  const std::string empty_name = "Empty package name in Requires or Conflicts in file '%s'\n";
  const ErrorCase cases[] = {
      {"foo,", empty_name},
      {"foo ,", empty_name},
      {",", empty_name},
      {"foo >= 1, ", empty_name},
      // A list that ends in a blank has a last piece of separators only.
      {"foo ", empty_name},
      {"foo >=1.2",
       "Unknown version comparison operator '>=1.2' after package name 'foo' in file '%s'\n"},
      {"foo == 1",
       "Unknown version comparison operator '==' after package name 'foo' in file '%s'\n"},
      {"foo => 1",
       "Unknown version comparison operator '=>' after package name 'foo' in file '%s'\n"},
      {"foo ! 1",
       "Unknown version comparison operator '!' after package name 'foo' in file '%s'\n"},
      {"a, foo <> 1",
       "Unknown version comparison operator '<>' after package name 'foo' in file '%s'\n"},
      {"foo >=", "Comparison operator but no version after package name 'foo' in file '%s'\n"},
      {"foo >= , bar",
       "Comparison operator but no version after package name 'foo' in file '%s'\n"},
      {"foo >= 1, bar <",
       "Comparison operator but no version after package name 'bar' in file '%s'\n"},
  };
  // Both labels go through the same cases, since the text after "in file" is whatever label the
  // caller passed, whether or not it is a path.
  for (const std::string& label : {kPath, kCommandLine}) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE("text: '" + c.text + "', label " + label);
      // The matcher is Eq, so the child's stderr must be this message and nothing else; an extra
      // line before or after it fails the case.
      EXPECT_EXIT(
          {
            want_verbose_errors = TRUE;
            parse_module_list(nullptr, c.text, label);
          },
          ExitedWithCode(1), testing::Eq(with_label(c.message, label)));
    }
  }
}

// The switch silences the message but not the exit: the status is still 1 and stderr stays empty.
TEST(ParseModuleList, SyntaxErrorIsFatalEvenWhenErrorsAreNotPrinted) {
  EXPECT_EXIT(
      {
        want_verbose_errors = FALSE;
        parse_module_list(nullptr, "foo,", kPath);
      },
      ExitedWithCode(1), testing::Eq(""));
}

class ModuleListFields : public testing::Test {
 protected:
  Package package_;
};

TEST_F(ModuleListFields, SecondRequiresReplacesTheFirst) {
  parse_requires(package_, "a, b", kPath);
  // The blanks around the value must be trimmed before the list is parsed, because a list that
  // ends in a blank is a syntax error in parse_module_list.
  parse_requires(package_, " c >= 2 ", kPath);
  EXPECT_EQ(entries_of(package_.requires_specs), std::vector<Entry>{cmp("c", CMP_GE, "2")});
  EXPECT_EQ(package_.requires_specs.front().owner, &package_);

  parse_requires_private(package_, "d", kPath);
  parse_requires_private(package_, "e f", kPath);
  EXPECT_EQ(entries_of(package_.requires_private_specs), (std::vector<Entry>{any("e"), any("f")}));
  // The two kinds of requirement have separate lists, so replacing the private one leaves the
  // public one as it was.
  EXPECT_EQ(entries_of(package_.requires_specs), std::vector<Entry>{cmp("c", CMP_GE, "2")});
}

TEST_F(ModuleListFields, ValuesAreSubstitutedBeforeParsing) {
  package_.variables = std::make_unique<StringTable>();
  package_.variables->insert("ver", "1.2");
  package_.variables->insert("list", "x, y");
  // After substitution the text reads "foo >= 1.2, x, y", so one variable can supply several
  // entries. Splitting before substitution would give a single entry with the name "${list}".
  parse_requires(package_, "foo >= ${ver}, ${list}", kPath);
  EXPECT_EQ(entries_of(package_.requires_specs),
            (std::vector<Entry>{cmp("foo", CMP_GE, "1.2"), any("x"), any("y")}));
  parse_conflicts(package_, "bar < ${ver}", kPath);
  EXPECT_EQ(entries_of(package_.conflicts), std::vector<Entry>{cmp("bar", CMP_LT, "1.2")});
}

// Unlike Requires, a second Conflicts is fatal, but an empty one leaves the list empty and so does
// not count as the first.
TEST_F(ModuleListFields, EmptyConflictsDoesNotCount) {
  parse_conflicts(package_, "", kPath);
  EXPECT_TRUE(package_.conflicts.empty());
  parse_conflicts(package_, "baz", kPath);
  EXPECT_EQ(entries_of(package_.conflicts), std::vector<Entry>{any("baz")});
  EXPECT_EQ(package_.conflicts.front().owner, &package_);
}

TEST_F(ModuleListFields, SecondNonEmptyConflictsEndsTheProcess) {
  parse_conflicts(package_, "bar", kPath);
  // The repetition is found before the value is substituted.
  EXPECT_EXIT(
      {
        want_verbose_errors = TRUE;
        parse_conflicts(package_, "${undefined}", kPath);
      },
      ExitedWithCode(1), testing::Eq("Conflicts field occurs twice in '/pkgs/demo.qx'\n"));
}

// The package has no variable table at all here, and the lookup must report the name as undefined
// just as it would with a table that lacks it.
TEST_F(ModuleListFields, UndefinedVariableInAListEndsTheProcess) {
  EXPECT_EXIT(
      {
        want_verbose_errors = TRUE;
        parse_requires(package_, "foo >= ${ver}", kPath);
      },
      ExitedWithCode(1), testing::Eq("Variable 'ver' not defined in '/pkgs/demo.qx'\n"));
}

}  // namespace
