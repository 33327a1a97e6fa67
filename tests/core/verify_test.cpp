// Verification of a loaded package: the required fields, the versions of its
// requirements and its conflicts, checked in this order with the first
// failure ending the run; then the removal of -I and -L flags that name
// system directories, as the environment defines them.
//
// Verification runs while packages load, so most of it is seen through the
// built binary: the messages on stderr, the flags on stdout and, for the
// removal of system directories, the --debug lines.
#include "verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "build_config.h"
#include "case_names.h"
#include "cli_runner.h"
#include "diagnostics.h"
#include "package.h"
#include "platform.h"
#include "text_lines.h"

namespace {

using Strings = std::vector<std::string>;

TEST(AddEnvVariableToList, SplitsAtEveryColonKeepingEmptyFields) {
  struct Case {
    Strings before;
    std::string text;
    Strings after;
  };
  // New fields go after those already in the list, and repeats are kept: /x added to a list
  // holding /x gives it twice. An empty text adds nothing, unlike a lone colon, which adds two
  // empty fields.
  const std::vector<Case> cases = {
      {{}, "", {}},
      {{}, "/usr/include", {"/usr/include"}},
      {{}, "/usr/lib:/lib", {"/usr/lib", "/lib"}},
      {{}, ":/a", {"", "/a"}},
      {{}, "/a:", {"/a", ""}},
      {{}, "/a::/b", {"/a", "", "/b"}},
      {{}, ":", {"", ""}},
      {{}, "/my dir", {"/my dir"}},
      {{"/x"}, "/a:/b", {"/x", "/a", "/b"}},
      {{"/x"}, "", {"/x"}},
      {{"/x"}, "/x", {"/x", "/x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    Strings list = c.before;
    add_env_variable_to_list(list, c.text);
    EXPECT_EQ(list, c.after);
  }
}

// A package without a key cannot come from a package file; its report
// bypasses the error-printing policy.
TEST(VerifyPackageDeathTest, PackageWithoutKeyIsAnInternalError) {
  gboolean saved = want_verbose_errors;
  // With error printing off, the text expected below can only come from a report that ignores this
  // flag.
  want_verbose_errors = FALSE;
  Package package;  // no key, and no name either
  EXPECT_EXIT(verify_package(package), ::testing::ExitedWithCode(1),
              "^Internal quarnix error, package with no key, please file a bug report\n$");
  want_verbose_errors = saved;
}

TEST(VerifyPackageDeathTest, MissingFieldFollowsTheErrorPolicy) {
  gboolean saved = want_verbose_errors;
  Package package;
  package.key = "p";
  package.version = "1";
  package.description = "d";
  // The exit status is 1 with either setting; the flag decides only whether the message is
  // written.
  want_verbose_errors = FALSE;
  EXPECT_EXIT(verify_package(package), ::testing::ExitedWithCode(1), "^$");
  want_verbose_errors = TRUE;
  EXPECT_EXIT(verify_package(package), ::testing::ExitedWithCode(1),
              "^Package 'p' has no Name: field\n$");
  want_verbose_errors = saved;
}

// ---------------------------------------------------------------------------
// Through the binary.

// Files relative to the scratch directory, which is the current directory;
// the search path is its subdirectory d alone.
RunResult run_in(const TempDir& scratch, const Files& files, const Args& args, const Env& extra) {
  // Writes the files, makes sure d exists even when a case puts its files elsewhere, then runs the
  // binary from the scratch directory. That current directory is what makes arguments such as
  // lib/p.qx resolve. AreRemovedAtLoadTime calls this twice on one scratch directory, so repeating
  // the writes must be harmless.
  scratch.write_tree(files);
  scratch.mkdir("d");
  return run_quarnix(args, search_path_env(scratch / "d", extra), scratch.path());
}

// One run of the binary: files and args go in, and the exit status and the whole text of both
// output streams must match, so an expected empty err also means that nothing was printed there.
struct MessageCase {
  std::string label;
  Files files;
  Args args;
  int status;
  std::string out;
  std::string err;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.label; }

class Verification : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Verification, StatusAndMessages) {
  const MessageCase& c = GetParam();
  TempDir scratch;
  RunResult result = run_in(scratch, c.files, c.args, {});
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
}

// The message has one form for each operator, so a package that is too new for <= is reported in
// the same words: p, q, <=, 1.4 and 1.5 give "Package 'p' requires 'q <= 1.4' but version of q is
// 1.5".
std::string too_old(const std::string& key, const std::string& required, const std::string& op,
                    const std::string& wanted, const std::string& found) {
  return "Package '" + key + "' requires '" + required + " " + op + " " + wanted +
         "' but version of " + required + " is " + found + "\n";
}

// The entry is the conflict with its version test, such as q < 2; when the field gives no version,
// the binary prints q (any) (any). The owner is the key and version of the package that declares
// it, such as p 1.0.
std::string conflict(const std::string& version, const std::string& key, const std::string& entry,
                     const std::string& owner) {
  return "Version " + version + " of " + key + " creates a conflict.\n(" + entry +
         " conflicts with " + owner + ")\n";
}

// The first rows lack one field after another to fix the order Name, Version, Description. A field
// with an empty value counts as present, so that package passes and --modversion prints an empty
// line. Where p lacks a Description and its requirement q lacks a Version, q is reported, since a
// required package is verified before the one that needs it. The key in a message is the one the
// package was loaded under: /p for lib/p.qx and p-uninstalled for the preferred variant.
std::vector<MessageCase> field_cases() {
  return {
      {"NameIsCheckedFirst",
       {{"d/p.qx", "Description: d\n"}},
       {"--modversion", "p"},
       1,
       "",
       "Package 'p' has no Name: field\n"},
      {"VersionAfterName",
       {{"d/p.qx", "Name: P\n"}},
       {"--modversion", "p"},
       1,
       "",
       "Package 'p' has no Version: field\n"},
      {"Description",
       {{"d/p.qx", "Name: P\nVersion: 1\n"}},
       {"--modversion", "p"},
       1,
       "",
       "Package 'p' has no Description: field\n"},
      {"EmptyValuesArePresent",
       {{"d/p.qx", "Name:\nVersion:\nDescription:\n"}},
       {"--modversion", "p"},
       0,
       "\n",
       ""},
      {"MessageNamesTheKeyOfAFileName",
       {{"lib/p.qx", "Name: P\nVersion: 1\n"}},
       {"--modversion", "lib/p.qx"},
       1,
       "",
       "Package '/p' has no Description: field\n"},
      {"MessageNamesTheKeyOfAPreferredVariant",
       {{"d/p.qx", package_file("P", "1")}, {"d/p-uninstalled.qx", "Version: 2\n"}},
       {"--modversion", "p"},
       1,
       "",
       "Package 'p-uninstalled' has no Name: field\n"},
      {"FieldsAreCheckedBeforeRequirementVersions",
       {{"d/p.qx", "Name: P\nVersion: 1\nRequires: q >= 2\n"}, {"d/q.qx", package_file("Q", "1")}},
       {"--cflags", "p"},
       1,
       "",
       "Package 'p' has no Description: field\n"},
      {"RequiredPackageIsVerifiedFirst",
       {{"d/p.qx", "Name: P\nVersion: 1\nRequires: q\n"}, {"d/q.qx", "Name: Q\n"}},
       {"--cflags", "p"},
       1,
       "",
       "Package 'q' has no Version: field\n"},
      {"SilentUnderExists", {{"d/p.qx", "Description: d\n"}}, {"--exists", "p"}, 1, "", ""},
      {"PrintedUnderExistsWithPrintErrors",
       {{"d/p.qx", "Description: d\n"}},
       {"--exists", "--print-errors", "p"},
       1,
       "",
       "Package 'p' has no Name: field\n"},
      {"SilencedErrors",
       {{"d/p.qx", "Description: d\n"}},
       {"--silence-errors", "--cflags", "p"},
       1,
       "",
       ""},
      {"ErrorsToStdout",
       {{"d/p.qx", "Description: d\n"}},
       {"--errors-to-stdout", "--cflags", "p"},
       1,
       "Package 'p' has no Name: field\n",
       ""},
  };
}

// The prefix keeps apart equal labels in different tables, such as SilentUnderExists, which
// appears under both Fields and Conflicts.
INSTANTIATE_TEST_SUITE_P(Fields, Verification, ::testing::ValuesIn(field_cases()), CaseLabel());

// Version tests are looked up by the required package's key, and the last entry for a key is the
// one used. With q at 1.5, "q >= 9, q < 2" passes because only q < 2 is tested, and the reversed
// order fails on q >= 9. In the same way a private entry overrides the public one, but only if
// private fields are read: --cflags reads them, --print-requires does not. A package loaded under
// another key, such as q-uninstalled or one named by file, goes unchecked.
std::vector<MessageCase> requirement_version_cases() {
  // Shared by the rows that vary only the test in p. Version 1.5 does not equal 1.5.0, and != 1.5
  // fails against it, so these rows show the comparison from both sides of equality.
  const std::string q15 = package_file("Q", "1.5");
  return {
      {"TooOld",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 2\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "q", ">=", "2", "1.5")},
      {"HintNamesTheRequiredPackageByItsName",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 2\n")},
        {"d/q.qx", package_file("Q lib", "1.5", "URL: http://q.example/\n")}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "q", ">=", "2", "1.5") +
           "You may find new versions of Q lib at http://q.example/\n"},
      {"Equal",
       {{"d/p.qx", package_file("P", "1", "Requires: q = 1.5.0\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "q", "=", "1.5.0", "1.5")},
      {"NotEqual",
       {{"d/p.qx", package_file("P", "1", "Requires: q != 1.5\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "q", "!=", "1.5", "1.5")},
      {"AtMost",
       {{"d/p.qx", package_file("P", "1", "Requires: q <= 1.4\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "q", "<=", "1.4", "1.5")},
      {"Satisfied",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 1.5\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"LastEntryOfANameIsTheOneChecked",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 9, q < 2\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"LastEntryOfANameFails",
       {{"d/p.qx", package_file("P", "1", "Requires: q < 2, q >= 9\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "q", ">=", "9", "1.5")},
      {"WithoutVersionNeverFails",
       {{"d/p.qx", package_file("P", "1", "Requires: q\n")},
        {"d/q.qx", package_file("Q", "anything-at-all")}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"VirtualPackageIsTooOld",
       {{"d/p.qx", package_file("P", "1", "Requires: quarnix >= 9\n")}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "quarnix", ">=", "9", "0.28") +
           "You may find new versions of quarnix at https://quarnix.example.org/\n"},
      {"VirtualPackageIsRecentEnough",
       {{"d/p.qx", package_file("P", "1", "Requires: quarnix >= 0.28\n")}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"InnerPackageIsCheckedFirst",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 9\n")},
        {"d/q.qx", package_file("Q", "1", "Requires: r >= 2\n")},
        {"d/r.qx", package_file("R", "1")}},
       {"--cflags", "p"},
       1,
       "",
       too_old("q", "r", ">=", "2", "1")},
      // foo's private entry replaces its public one in the lookup by name
      {"PrivateEntryWinsWhenPrivateFieldsAreRead",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 5\nRequires.private: q >= 1\n")},
        {"d/q.qx", q15}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"PublicEntryWhenPrivateFieldsAreNotRead",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 5\nRequires.private: q >= 1\n")},
        {"d/q.qx", q15}},
       {"--print-requires", "p"},
       1,
       "",
       too_old("p", "q", ">=", "5", "1.5")},
      {"PrivateRequirementIsChecked",
       {{"d/p.qx", package_file("P", "1", "Requires.private: q >= 3\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "q", ">=", "3", "1.5")},
      {"UninstalledVariantIsNotChecked",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 9\n")},
        {"d/q.qx", q15},
        {"d/q-uninstalled.qx", q15}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"PackageNamedByFileIsNotChecked",
       {{"d/p.qx", package_file("P", "1", "Requires: lib/q.qx >= 9\n")}, {"lib/q.qx", q15}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"VersionsBeforeConflicts",
       {{"d/p.qx", package_file("P", "1", "Requires: q >= 2\nConflicts: q\n")}, {"d/q.qx", q15}},
       {"--cflags", "p"},
       1,
       "",
       too_old("p", "q", ">=", "2", "1.5")},
  };
}

INSTANTIATE_TEST_SUITE_P(RequirementVersions, Verification,
                         ::testing::ValuesIn(requirement_version_cases()), CaseLabel());

// Conflicts are tested against the packages in the closure of the one being verified, itself
// included. So r is caught behind q, p can conflict with itself, and a package merely named beside
// p on the command line is left alone. q conflicting with p does nothing when p requires q, since
// p is not in q's closure. The walk follows the closure, not the Conflicts field: with "Requires:
// q, r" and "Conflicts: r, q" the report names q.
std::vector<MessageCase> conflict_cases() {
  const std::string q1 = package_file("Q", "1");
  return {
      {"WithARequirement",
       {{"d/p.qx", package_file("P", "1.0", "Requires: q\nConflicts: q < 2\n")}, {"d/q.qx", q1}},
       {"--cflags", "p"},
       1,
       "",
       conflict("1", "q", "q < 2", "p 1.0")},
      {"WithoutVersionConflictsWithEveryVersion",
       {{"d/p.qx", package_file("P", "1.0", "Requires: q\nConflicts: q\n")}, {"d/q.qx", q1}},
       {"--cflags", "p"},
       1,
       "",
       conflict("1", "q", "q (any) (any)", "p 1.0")},
      {"WithItself",
       {{"d/p.qx", package_file("P", "1.0", "Conflicts: p\n")}},
       {"--modversion", "p"},
       1,
       "",
       conflict("1.0", "p", "p (any) (any)", "p 1.0")},
      {"DeepInTheClosure",
       {{"d/p.qx", package_file("P", "1.0", "Requires: q\nConflicts: r >= 1\n")},
        {"d/q.qx", package_file("Q", "1", "Requires: r\n")},
        {"d/r.qx", package_file("R", "1.0")}},
       {"--cflags", "p"},
       1,
       "",
       conflict("1.0", "r", "r >= 1", "p 1.0")},
      {"ClosureOrderDecidesWhichIsReported",
       {{"d/p.qx", package_file("P", "1.0", "Requires: q, r\nConflicts: r, q\n")},
        {"d/q.qx", q1},
        {"d/r.qx", package_file("R", "1")}},
       {"--cflags", "p"},
       1,
       "",
       conflict("1", "q", "q (any) (any)", "p 1.0")},
      {"ThroughAPrivateRequirement",
       {{"d/p.qx", package_file("P", "1.0", "Requires.private: q\nConflicts: q\n")},
        {"d/q.qx", q1}},
       {"--cflags", "p"},
       1,
       "",
       conflict("1", "q", "q (any) (any)", "p 1.0")},
      {"PrivateRequirementNotRead",
       {{"d/p.qx", package_file("P", "1.0", "Requires.private: q\nConflicts: q\n")},
        {"d/q.qx", q1}},
       {"--modversion", "p"},
       0,
       "1.0\n",
       ""},
      {"OutsideTheClosure",
       {{"d/p.qx", package_file("P", "1.0", "Conflicts: q\n")}, {"d/q.qx", q1}},
       {"--modversion", "p", "q"},
       0,
       "1.0\n1\n",
       ""},
      {"FalseVersionTest",
       {{"d/p.qx", package_file("P", "1.0", "Requires: q\nConflicts: q < 2.0\n")},
        {"d/q.qx", package_file("Q", "2.0")}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"ConflictOfTheRequiredPackageItself",
       {{"d/p.qx", package_file("P", "1.0", "Requires: q\n")},
        {"d/q.qx", package_file("Q", "1", "Conflicts: p\n")}},
       {"--cflags", "p"},
       0,
       "\n",
       ""},
      {"SilentUnderExists",
       {{"d/p.qx", package_file("P", "1.0", "Conflicts: p\n")}},
       {"--exists", "p"},
       1,
       "",
       ""},
  };
}

// The same files with a private requirement appear twice: under --cflags it joins the closure and
// conflicts, while under --modversion private fields are not read and the package passes.
INSTANTIATE_TEST_SUITE_P(Conflicts, Verification, ::testing::ValuesIn(conflict_cases()),
                         CaseLabel());

// ---------------------------------------------------------------------------
// System include and library directories.

struct StripCase {
  std::string label;
  // This text and libs become the Cflags and Libs fields of package s as written, so backslashes
  // in them reach the package file parser.
  std::string cflags;
  std::string libs;
  // Entries have the form NAME=value; with nothing after the equals sign the variable is set and
  // empty, which is not the same as leaving it out.
  Env env;
  std::string out;    // --cflags --libs
  std::string trace;  // the debug lines about system directories
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.label; }

class SystemDirectories : public ::testing::TestWithParam<StripCase> {};

// The first prefix holds the package name, so these tests have to name their package s.
bool is_system_dir_line(const std::string& line) {
  return line.starts_with("Package s has ") || line.starts_with("Removing ");
}

// Lines are joined in their order without adding line ends, as the expected traces are built from
// pieces that each end in one.
std::string system_dir_lines(const std::string& err) {
  std::string lines;
  for (const std::string& line : lines_of(err)) {
    if (is_system_dir_line(line)) lines += line;
  }
  return lines;
}

TEST_P(SystemDirectories, AreRemovedAtLoadTime) {
  const StripCase& c = GetParam();
  TempDir scratch;
  Files files = {
      {"d/s.qx", package_file("S", "1", "Cflags: " + c.cflags + "\nLibs: " + c.libs + "\n")}};
  Env env = with_default_system_dirs(c.env);
  // The plain run must leave standard error empty; the second run adds only --debug, so equal
  // output shows that tracing does not alter the flags.
  RunResult plain = run_in(scratch, files, {"--cflags", "--libs", "s"}, env);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, c.out);
  EXPECT_EQ(plain.err, "");
  RunResult traced = run_in(scratch, files, {"--debug", "--cflags", "--libs", "s"}, env);
  EXPECT_EQ(traced.out, c.out);
  EXPECT_EQ(system_dir_lines(traced.err), c.trace);
}

std::string has_include(const std::string& flag) {
  return "Package s has " + flag + " in Cflags\n";
}
// A removal is traced as two lines, the finding and then the removing; a flag that stays because
// of QUARNIX_ALLOW_SYSTEM_CFLAGS gives the first alone.
std::string removing_include(const std::string& flag) {
  return has_include(flag) + "Removing " + flag + " from cflags for s\n";
}
// The message puts a blank after -L, which the flag itself does not have, and so takes the
// directory alone. For the empty directory of a bare -L this leaves two blanks before "in Libs".
std::string has_library(const std::string& dir) { return "Package s has -L " + dir + " in Libs\n"; }
std::string removing_library(const std::string& dir) {
  return has_library(dir) + "Removing -L " + dir + " from libs for s\n";
}

// Only -I/usr/include equals a default directory in full. The subdirectory, the trailing slash and
// /usr/local/include are near misses that must stay.
const char kCflags[] = "-DX -I/usr/include -I/usr/include/sub -I/usr/include/ -I/usr/local/include";
// /usr/lib64 begins with /usr/lib, so it would be lost if the comparison looked at prefixes.
const char kLibs[] = "-L/usr/lib -L/lib -L/usr/lib64 -lfoo";
// What the default library directories remove from kLibs.
std::string default_libs_trace() { return removing_library("/usr/lib") + removing_library("/lib"); }

// Flags are compared with the directories as text and removed on a full match.
// QUARNIX_SYSTEM_INCLUDE_PATH replaces the default even when empty, and then nothing matches,
// while C_INCLUDE_PATH and CPLUS_INCLUDE_PATH add to the list. An empty field, as in "/opt/x:",
// matches a bare -I. The allow variables count once set, even to nothing; an include flag kept
// that way is traced for each matching directory, a removed one only once. With sysroot /sr the
// comparison still sees /usr/include, and the prefix is added to what stays.
std::vector<StripCase> strip_cases() {
  return {
      {"Defaults",
       kCflags,
       kLibs,
       {},
       "-DX -I/usr/include/sub -I/usr/include/ -I/usr/local/include -L/usr/lib64 -lfoo \n",
       removing_include("-I/usr/include") + default_libs_trace()},
      {"EmptyIncludePathRemovesNoIncludeFlag",
       kCflags,
       kLibs,
       {"QUARNIX_SYSTEM_INCLUDE_PATH="},
       "-DX -I/usr/include -I/usr/include/sub -I/usr/include/ -I/usr/local/include -L/usr/lib64 "
       "-lfoo \n",
       default_libs_trace()},
      {"IncludePathReplacesTheDefault",
       kCflags,
       kLibs,
       {"QUARNIX_SYSTEM_INCLUDE_PATH=/opt/none:/usr/local/include"},
       "-DX -I/usr/include -I/usr/include/sub -I/usr/include/ -L/usr/lib64 -lfoo \n",
       removing_include("-I/usr/local/include") + default_libs_trace()},
      {"CompilerIncludePathsAreAppended",
       "-I/opt/c -I/opt/keep -I/opt/cxx -I/usr/include -I/opt/c2",
       "",
       {"C_INCLUDE_PATH=/opt/c", "CPLUS_INCLUDE_PATH=/opt/cxx:/opt/c2"},
       "-I/opt/keep \n",
       removing_include("-I/opt/c") + removing_include("-I/opt/cxx") +
           removing_include("-I/usr/include") + removing_include("-I/opt/c2")},
      {"EmptyCompilerIncludePathAddsNothing",
       "-I -I/usr/include",
       "",
       {"C_INCLUDE_PATH=", "CPLUS_INCLUDE_PATH="},
       "-I \n",
       removing_include("-I/usr/include")},
      {"EmptyFieldMatchesABareFlag",
       "-I -I/opt/x -I/keep",
       "-L -L/usr/lib -lfoo",
       {"QUARNIX_SYSTEM_INCLUDE_PATH=/opt/x:", "QUARNIX_SYSTEM_LIBRARY_PATH=:"},
       "-I/keep -L/usr/lib -lfoo \n",
       removing_include("-I") + removing_include("-I/opt/x") + removing_library("")},
      {"AllowedIncludeFlagsStay",
       kCflags,
       kLibs,
       {"QUARNIX_ALLOW_SYSTEM_CFLAGS="},
       "-DX -I/usr/include -I/usr/include/sub -I/usr/include/ -I/usr/local/include -L/usr/lib64 "
       "-lfoo \n",
       has_include("-I/usr/include") + default_libs_trace()},
      {"AllowedFlagIsReportedForEachMatchingDirectory",
       "-I/usr/include",
       "",
       {"QUARNIX_ALLOW_SYSTEM_CFLAGS=1", "QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include:/usr/include"},
       "-I/usr/include \n",
       has_include("-I/usr/include") + has_include("-I/usr/include")},
      {"RemovedFlagIsReportedOnce",
       "-I/usr/include",
       "",
       {"QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include:/usr/include"},
       "\n",
       removing_include("-I/usr/include")},
      {"EmptyLibraryPathRemovesNoLibraryFlag",
       kCflags,
       kLibs,
       {"QUARNIX_SYSTEM_LIBRARY_PATH="},
       "-DX -I/usr/include/sub -I/usr/include/ -I/usr/local/include -L/usr/lib -L/lib "
       "-L/usr/lib64 -lfoo \n",
       removing_include("-I/usr/include")},
      {"AllowedLibraryFlagsStay",
       "",
       kLibs,
       {"QUARNIX_ALLOW_SYSTEM_LIBS="},
       "-L/usr/lib -L/lib -L/usr/lib64 -lfoo \n",
       has_library("/usr/lib") + has_library("/lib")},
      {"AdjacentAndRepeatedSystemFlagsAllGo",
       "-I/usr/include -I/usr/include -DX -I/usr/include",
       "-L/usr/lib -L/lib -L/usr/lib -lfoo",
       {},
       "-DX -lfoo \n",
       removing_include("-I/usr/include") + removing_include("-I/usr/include") +
           removing_include("-I/usr/include") + removing_library("/usr/lib") +
           removing_library("/lib") + removing_library("/usr/lib")},
      {"DirectoryWithABlankNeverMatches",
       "-I/opt/my\\ dir",
       "-L/opt/my\\ dir",
       {"QUARNIX_SYSTEM_INCLUDE_PATH=/opt/my dir", "QUARNIX_SYSTEM_LIBRARY_PATH=/opt/my dir"},
       "-I/opt/my\\ dir -L/opt/my\\ dir \n",
       ""},
      {"OnlyIncludeAndLibraryDirectoryFlagsAreMatched",
       "-isystem /usr/include -idirafter /usr/include /usr/include",
       "-Wl,-L/usr/lib /usr/lib -l/usr/lib",
       {},
       "-isystem /usr/include -idirafter /usr/include /usr/include -Wl,-L/usr/lib /usr/lib "
       "-l/usr/lib \n",
       ""},
      {"SysrootIsAddedAfterTheComparison",
       kCflags,
       kLibs,
       {"QUARNIX_SYSROOT_DIR=/sr"},
       "-DX -I/sr/usr/include/sub -I/sr/usr/include/ -I/sr/usr/local/include -L/sr/usr/lib64 "
       "-lfoo \n",
       removing_include("-I/usr/include") + default_libs_trace()},
  };
}

INSTANTIATE_TEST_SUITE_P(Stripping, SystemDirectories, ::testing::ValuesIn(strip_cases()),
                         CaseLabel());

// The value of a system path variable with nine directories that no flag
// names put before it: a list that long is looked up, not scanned.
std::string padded(const std::string& value) {
  std::string padding;
  // Gives /pad/1:/pad/2 and so on up to /pad/9. The first round adds no leading colon, since that
  // would put an empty field into the list, which matches a bare -I or -L.
  for (int i = 1; i <= 9; ++i) padding += (i > 1 ? ":/pad/" : "/pad/") + std::to_string(i);
  // An empty value gives the padding alone. With a colon after it the list would gain an empty
  // field, which an empty variable does not have.
  return value.empty() ? padding : padding + ":" + value;
}

// The same case with long lists of system directories: the same output and
// the same trace.
StripCase with_long_lists(StripCase c) {
  // Each name ends in the equals sign, so starts_with matches the variable itself and not a longer
  // name.
  const std::pair<std::string, std::string> variables[] = {
      {"QUARNIX_SYSTEM_INCLUDE_PATH=", QUARNIX_SYSTEM_INCLUDE_PATH},
      {"QUARNIX_SYSTEM_LIBRARY_PATH=", QUARNIX_SYSTEM_LIBRARY_PATH}};
  for (const auto& variable : variables) {
    const std::string& prefix = variable.first;
    const std::string& built_in = variable.second;
    auto given = std::find_if(c.env.begin(), c.env.end(),
                              [&](const std::string& entry) { return entry.starts_with(prefix); });
    if (given == c.env.end()) {
      // Setting the variable replaces the built-in directories, so they have to be written out
      // after the padding; otherwise rows that expect the defaults to be removed would change
      // their result.
      c.env.push_back(prefix + padded(built_in));
    } else {
      *given = prefix + padded(given->substr(prefix.size()));
    }
  }
  // The out and trace members are left as they were: the expected result of a row must not depend
  // on the length of the lists.
  return c;
}

std::vector<StripCase> long_list_cases() {
  std::vector<StripCase> cases;
  for (const StripCase& c : strip_cases()) cases.push_back(with_long_lists(c));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LongLists, SystemDirectories, ::testing::ValuesIn(long_list_cases()),
                         CaseLabel());

// Where the environment does not say, the system directories are those the
// build was configured with.
TEST(BuiltInSystemDirectories, AreTheBuildsOwn) {
  // The /keep flags stay and show that the two fields were read; every configured directory adds a
  // flag that must disappear from the output.
  std::string cflags = "-I/keep";
  for (const std::string& dir : split_fields(QUARNIX_SYSTEM_INCLUDE_PATH, ":")) {
    cflags += " -I" + dir;
  }
  std::string libs = "-L/keep";
  for (const std::string& dir : split_fields(QUARNIX_SYSTEM_LIBRARY_PATH, ":")) libs += " -L" + dir;
  TempDir scratch;
  Files files = {
      {"d/s.qx", package_file("S", "1", "Cflags: " + cflags + "\nLibs: " + libs + "\n")}};
  // No system directory variables are passed here, unlike in AreRemovedAtLoadTime, so the binary
  // has to fall back on its built-in lists.
  RunResult result = run_in(scratch, files, {"--cflags", "--libs", "s"}, {});
  EXPECT_EQ(result.out, "-I/keep -L/keep \n");
  EXPECT_EQ(result.status, 0);
}

}  // namespace
