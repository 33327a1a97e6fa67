/*
 * Checks how trim_and_sub turns a text into its final form: outer whitespace goes, "$$" becomes
 * "$", and "${name}" is replaced by a value. The fixture gives each test a fresh package, while
 * the global variables are shared by the whole process and are set up once. Together the tests fix
 * the lookup order: globals first, then the package's variables, then its qxfiledir field. Cases
 * that end the process or define further globals run in a death-test child, so the parent's state
 * stays as it was.
 */
#include "substitution.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "diagnostics.h"
#include "package.h"
#include "variables.h"

namespace {

using testing::ExitedWithCode;

const std::string kPath = "/pkgs/demo.qx";

// Global variables live for the whole process and cannot be defined twice,
// so the ones these tests use are defined once, on first use.
void define_test_globals() {
  // The static initializer runs on the first call only, so SetUp can call this before every test
  // without defining a name twice.
  static const bool defined = [] {
    define_global_variable("subst_test_raw", "${x}");
    define_global_variable("subst_test_shadowed", "from the globals");
    return true;
  }();
  (void)defined;
}

class TrimAndSub : public testing::Test {
 protected:
  void SetUp() override {
    define_test_globals();
    package_.qxfiledir = "/pkgs";
    package_.variables = std::make_unique<StringTable>();
    package_.variables->insert("x", "X");
    package_.variables->insert("", "EMPTY");
    package_.variables->insert("abc", "ABC");
    package_.variables->insert("a b", "A B");
    // A name runs to the first "}", so "${a${b}}" looks up "a${b" and leaves the last "}" as text,
    // giving "NESTED}".
    package_.variables->insert("a${b", "NESTED");
    // Values of package variables are already expanded; one made with "$$"
    // holds a dollar sequence that must not be expanded again.
    package_.variables->insert("literal", "${x}$$");
    package_.variables->insert("subst_test_shadowed", "from the package");
  }

  std::string sub(const std::string& text) const { return trim_and_sub(package_, text, kPath); }

  Package package_;
};

struct SubCase {
  const char* text;
  const char* expected;
};

TEST_F(TrimAndSub, ReplacesDollarSequences) {
  // Pairs are consumed from the left: in "$$${x}" the first two dollars give "$" and the rest
  // gives "X", while "$${x}" leaves "{x}" as plain text. An unclosed "${abc" takes the rest of the
  // text as its name.
  const SubCase cases[] = {
      {"", ""},
      {"  plain text \t\r\n", "plain text"},
      {"$$", "$"},
      {"$$$$", "$$"},
      {"$${x}", "${x}"},
      {"$$${x}", "$X"},
      {"a$", "a$"},
      {"$", "$"},
      {"$x", "$x"},
      {"$ {x}", "$ {x}"},
      {"${x}", "X"},
      {" ${x}/lib ", "X/lib"},
      {"${x}${x}", "XX"},
      {"${x}$", "X$"},
      {"${x}}", "X}"},
      {"${}", "EMPTY"},
      {"${a b}", "A B"},
      {"${abc", "ABC"},
      {"pre-${abc", "pre-ABC"},
      {"${a${b}}", "NESTED}"},
      {"${literal}", "${x}$$"},
      {"${subst_test_raw}", "${x}"},
      {"${subst_test_shadowed}", "from the globals"},
      {"${qxfiledir}/include", "/pkgs/include"},
      {"\xA0${x}\xA0", "\xA0X\xA0"},
  };
  for (const SubCase& c : cases) {
    EXPECT_EQ(sub(c.text), c.expected) << "text: " << c.text;
  }
}

TEST_F(TrimAndSub, PackageVariableNamedQxfiledirWins) {
  package_.variables->insert("qxfiledir", "/own");
  EXPECT_EQ(sub("${qxfiledir}"), "/own");
}

TEST_F(TrimAndSub, QxfiledirIsUndefinedWithoutDirectory) {
  package_.qxfiledir.reset();
  EXPECT_EXIT(
      {
        want_verbose_errors = TRUE;
        sub("${qxfiledir}");
      },
      ExitedWithCode(1), testing::Eq("Variable 'qxfiledir' not defined in '/pkgs/demo.qx'\n"));
}

TEST_F(TrimAndSub, GlobalNamedQxfiledirWins) {
  // Run in a child process: the global would leak into every later test.
  package_.variables->insert("qxfiledir", "/own");
  // Exit code 2 marks a wrong value, keeping it apart from the 1 of an undefined variable. The
  // empty pattern accepts whatever is on stderr.
  EXPECT_EXIT(
      {
        define_global_variable("qxfiledir", "/global");
        exit(sub("${qxfiledir}") == "/global" ? 0 : 2);
      },
      ExitedWithCode(0), "");
}

TEST_F(TrimAndSub, UndefinedVariableEndsTheProcess) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"a${nope}b", "Variable 'nope' not defined in '/pkgs/demo.qx'\n"},
      {"${x}${nope", "Variable 'nope' not defined in '/pkgs/demo.qx'\n"},
      {"${ x}", "Variable ' x' not defined in '/pkgs/demo.qx'\n"},
      {"${a${c}}", "Variable 'a${c' not defined in '/pkgs/demo.qx'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The flag is set inside the statement, so it changes only in the child. Eq compares the whole
    // of stderr, so extra output fails too.
    EXPECT_EXIT(
        {
          want_verbose_errors = TRUE;
          sub(c.text);
        },
        ExitedWithCode(1), testing::Eq(c.message));
  }
}

TEST_F(TrimAndSub, UndefinedVariableIsFatalEvenWhenErrorsAreNotPrinted) {
  EXPECT_EXIT(
      {
        want_verbose_errors = FALSE;
        sub("${nope}");
      },
      ExitedWithCode(1), testing::Eq(""));
}

TEST_F(TrimAndSub, EmptyNameIsUndefinedWithoutSuchVariable) {
  // No variable table is assigned here, unlike in the fixture, so the lookup must also cope with a
  // package without one.
  Package bare;
  EXPECT_EXIT(
      {
        want_verbose_errors = TRUE;
        trim_and_sub(bare, "${}", "x.qx");
      },
      ExitedWithCode(1), testing::Eq("Variable '' not defined in 'x.qx'\n"));
}

}  // namespace
