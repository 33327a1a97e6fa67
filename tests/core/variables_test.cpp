// Global variables and the search path are process-wide and never shrink, so
// every test here uses names of its own and looks only at what it added.
#include "variables.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "package.h"
#include "search_path.h"

namespace {

// A package as the parser leaves it: optional variables and file directory.
std::unique_ptr<Package> make_package(
    const std::string& key, const std::vector<std::pair<std::string, std::string>>& variables,
    std::optional<std::string> qxfiledir = std::nullopt) {
  auto package = std::make_unique<Package>();
  package->key = key;
  if (qxfiledir) package->qxfiledir = *qxfiledir;
  // Without variables the table pointer is not set, so the tests that pass an empty list also
  // cover a package that was given no table at all.
  if (!variables.empty()) {
    package->variables = std::make_unique<StringTable>();
    for (const auto& [name, value] : variables) package->variables->insert(name, value);
  }
  return package;
}

TEST(PackageGetVar, GlobalsHidePackageVariables) {
  auto own = make_package("own", {{"vt_shadowed", "package"}, {"vt_own_only", "mine"}});
  auto bare = make_package("bare", {});
  // Defined after both packages were made, the global still hides the value in own and shows
  // through in bare, which has no variables: globals count as they stand at the time of the
  // lookup.
  define_global_variable("vt_shadowed", "global");

  EXPECT_EQ(package_get_var(*own, "vt_shadowed"), "global");
  EXPECT_EQ(package_get_var(*bare, "vt_shadowed"), "global");
  EXPECT_EQ(package_get_var(*own, "vt_own_only"), "mine");
  EXPECT_EQ(package_get_var(*bare, "vt_own_only"), std::nullopt);
  EXPECT_EQ(package_get_var(*own, "vt_undefined"), std::nullopt);
}

TEST(PackageGetVar, QxfiledirFallsBackToTheFileDirectory) {
  auto from_file = make_package("from_file", {{"prefix", "/usr"}}, "/opt/qx");
  auto no_variables = make_package("no_variables", {}, "/srv/qx");
  auto defines_it = make_package("defines_it", {{"qxfiledir", "/own"}}, "/opt/qx");
  auto virtual_package = make_package("quarnix", {});

  EXPECT_EQ(package_get_var(*from_file, "qxfiledir"), "/opt/qx");
  EXPECT_EQ(package_get_var(*no_variables, "qxfiledir"), "/srv/qx");
  // A qxfiledir among the package's own variables comes before the directory of the file, so /own
  // is returned rather than /opt/qx.
  EXPECT_EQ(package_get_var(*defines_it, "qxfiledir"), "/own");
  EXPECT_EQ(package_get_var(*virtual_package, "qxfiledir"), std::nullopt);
  // The directory answers only to that exact name.
  EXPECT_EQ(package_get_var(*from_file, "qxfiledir "), std::nullopt);
  EXPECT_EQ(package_get_var(*from_file, "QXFILEDIR"), std::nullopt);
}

TEST(PackagesGetVar, JoinsTheValuesOfThePackagesThatDefineIt) {
  // This package has a file directory but no vt_join, so it adds neither a value nor a blank to
  // the result.
  auto without = make_package("without", {}, "/d1");
  auto with_a = make_package("with_a", {{"vt_join", "a"}});
  auto with_b = make_package("with_b", {{"vt_join", "b c"}});
  auto empty = make_package("empty", {{"vt_join", ""}});

  struct Case {
    std::vector<Package*> packages;
    std::string expected;
  };
  // A single blank separates the values of the packages that define the variable, and an empty
  // value counts as defined: an empty one followed by "a" gives " a", and two empty ones give one
  // blank. The order of the list is kept.
  const std::vector<Case> cases = {
      {{}, ""},
      {{without.get()}, ""},
      {{without.get(), without.get()}, ""},
      {{without.get(), with_a.get()}, "a"},
      {{with_a.get(), without.get()}, "a"},
      {{with_a.get(), without.get(), with_b.get()}, "a b c"},
      {{with_b.get(), with_a.get()}, "b c a"},
      {{empty.get(), with_a.get()}, " a"},
      {{with_a.get(), empty.get()}, "a "},
      {{empty.get(), empty.get()}, " "},
      {{empty.get()}, ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(packages_get_var(cases[i].packages, "vt_join"), cases[i].expected) << "case " << i;
  }
}

TEST(PackagesGetVar, UsesGlobalsForEveryPackage) {
  auto one = make_package("one", {{"vt_joined_global", "own"}});
  auto two = make_package("two", {});
  define_global_variable("vt_joined_global", "g");
  EXPECT_EQ(packages_get_var({one.get(), two.get()}, "vt_joined_global"), "g g");
}

// Each statement runs in a child process, so its flags and definitions do not reach the other
// tests.
TEST(DefineGlobalVariableDeathTest, SecondDefinitionEndsTheProcess) {
  EXPECT_EXIT(
      {
        want_verbose_errors = TRUE;
        want_stdout_errors = FALSE;
        define_global_variable("vt_twice_loud", "1");
        define_global_variable("vt_twice_loud", "2");
      },
      testing::ExitedWithCode(1), "^Variable 'vt_twice_loud' defined twice globally\n$");
  // Repeating the same value is an error too. With verbose errors off the exit status is still 1,
  // but nothing is printed.
  EXPECT_EXIT(
      {
        want_verbose_errors = FALSE;
        define_global_variable("vt_twice_quiet", "same");
        define_global_variable("vt_twice_quiet", "same");
      },
      testing::ExitedWithCode(1), "^$");
}

// Runs f with tracing on and returns what it wrote to standard error.
template <typename F>
std::string traced(F f) {
  // The flags have to be set and the capture started before f runs; tracing is then switched off
  // again so that later tests stay quiet.
  want_debug_spew = TRUE;
  want_stdout_errors = FALSE;
  testing::internal::CaptureStderr();
  f();
  std::string written = testing::internal::GetCapturedStderr();
  want_debug_spew = FALSE;
  return written;
}

TEST(DefineGlobalVariable, TracesEachDefinitionAndKeepsEmptyValues) {
  std::string trace = traced([] { define_global_variable("vt_empty_value", ""); });
  EXPECT_EQ(trace, "Global variable definition 'vt_empty_value' = ''\n");
  auto bare = make_package("bare", {});
  // An empty global is returned as an empty string, not as nullopt.
  EXPECT_EQ(package_get_var(*bare, "vt_empty_value"), "");
}

// What one add_search_dirs call appended to the process-wide list.
std::vector<std::string> dirs_added_by(const std::string& path, const std::string& separator) {
  // The list is shared by the whole process and only grows, so the size from before the call marks
  // where the new entries start. The tail is returned as a copy.
  std::size_t before = search_dirs().size();
  add_search_dirs(path, separator);
  const std::vector<std::string>& dirs = search_dirs();
  return {dirs.begin() + static_cast<std::ptrdiff_t>(before), dirs.end()};
}

TEST(AddSearchDirs, SplitsAtEverySeparatorKeepingEmptyFields) {
  struct Case {
    std::string path;
    std::string separator;
    std::vector<std::string> expected;
  };
  // An empty path adds nothing, whereas a lone separator adds two empty entries. The separator is
  // matched as a whole string: x--y-- splits at -- into x, y and an empty field.
  const std::vector<Case> cases = {
      {"", ":", {}},
      {"/one", ":", {"/one"}},
      {"/a:/b", ":", {"/a", "/b"}},
      {"a::b", ":", {"a", "", "b"}},
      {":a:", ":", {"", "a", ""}},
      {":", ":", {"", ""}},
      {"::", ":", {"", "", ""}},
      {"/with space:/x", ":", {"/with space", "/x"}},
      {"/a;/b:/c", ";", {"/a", "/b:/c"}},
      {"x--y--", "--", {"x", "y", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dirs_added_by(c.path, c.separator), c.expected)
        << "'" << c.path << "' split at '" << c.separator << "'";
  }
}

TEST(AddSearchDirs, AppendsAfterEarlierDirectories) {
  add_search_dir("/vt/first");
  std::vector<std::string> added = dirs_added_by("/vt/second:/vt/third", ":");
  const std::vector<std::string>& dirs = search_dirs();
  // Other tests may already have added entries, so only the last three are compared; this check
  // keeps end() - 3 within the list.
  ASSERT_GE(dirs.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(dirs.end() - 3, dirs.end()),
            (std::vector<std::string>{"/vt/first", "/vt/second", "/vt/third"}));
  EXPECT_EQ(added.size(), 2u);
}

TEST(AddSearchDirs, TracesEveryFieldUnderOneWording) {
  // The wording names QUARNIX_PATH although the call passes the text directly, and the empty field
  // between the colons gets its own line.
  EXPECT_EQ(traced([] { add_search_dirs("/vt/a::/vt/b", ":"); }),
            "Adding directory '/vt/a' from QUARNIX_PATH\n"
            "Adding directory '' from QUARNIX_PATH\n"
            "Adding directory '/vt/b' from QUARNIX_PATH\n");
  EXPECT_EQ(traced([] { add_search_dirs("", ":"); }), "");
}

}  // namespace
