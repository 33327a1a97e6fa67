// quarnix-lint through the built binary: one small package file per check
// with the exact finding it gives, a file with many mistakes, the example
// packages, real package files of a Debian system, the checks that run
// (--enable, --disable, --list-checks), --version, the JSON form, the exit
// statuses and how arguments are found.
//
// Every table row is also run through quarnix --exists --static: the
// checker finds an error exactly when quarnix fails on the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "build_config.h"
#include "case_names.h"
#include "cli_runner.h"
#include "findings.h"

namespace {

namespace fs = std::filesystem;

// The search path is the scratch directory alone; the compiler cannot be run
// unless a case names one, so that -l lookups depend on nothing installed.
Env base_env(const TempDir& dir) {
  // Rows that need a compiler append a second CC entry behind this one, through joined, so they
  // rely on the later of two equal names taking effect. With this entry alone the library lookups
  // are skipped and a -l flag gives no finding.
  return {"QUARNIX_PATH=" + dir.path(), "QUARNIX_LIBDIR=", "CC=/nonexistent/cc"};
}

// Takes env by value, so the caller's base environment stays as it was and the extended copy is
// returned. The added entries still hold {D}, which in_dir turns into the path of this test's
// scratch directory.
Env joined(Env env, const Env& more, const TempDir& dir) {
  for (const std::string& entry : more) env.push_back(in_dir(entry, dir.path()));
  return env;
}

// Runs the built checker with the scratch directory as its working directory, which is why the
// tests can name files as plain a.qx and get that same short name back in the findings. A
// non-empty stdout_path sends the report there instead of into the result.
RunResult lint(const Args& args, const Env& env, const TempDir& dir,
               const std::string& stdout_path = "") {
  RunOptions options;
  options.program = QUARNIX_LINT_BINARY;
  options.stdout_path = stdout_path;
  options.timeout_seconds = 30;
  return run_quarnix(args, env, dir.path(), options);
}

// A compiler that reports only dir/syslib as the linker's default directory.
void write_fake_compiler(const TempDir& dir) {
  // The script ignores its arguments and prints two lines in the form gcc uses for
  // -print-search-dirs, where the list of library directories follows "libraries: =". The scratch
  // path stands inside single quotes of the shell, so it must not contain one itself.
  std::string path = dir.write(
      "cc", "#!/bin/sh\necho 'install: /x/'\necho 'libraries: =" + dir.path() + "/syslib'\n");
  // Without the execute bit the script could not be started, and the library lookups would be
  // skipped instead of searching syslib.
  fs::permissions(path, fs::perms::owner_all);
  // A row may already have put files into syslib, since set_up writes the row's tree before it
  // calls this function. The call therefore has to accept a directory that exists.
  dir.mkdir("syslib");
}

const std::string header = "Name: a\nVersion: 1\nDescription: d\n";

// The rows fill this aggregate by position, so a new member belongs at the end with a default. A
// row that sets options has to spell out args as well, even when it is the usual a.qx.
struct LintCase {
  const char* label;
  // An empty text means that no a.qx is written at all, which the rows about missing files and
  // unknown packages use.
  std::string file;      // a.qx, after {D} is replaced by the scratch directory
  Files others = {};     // more files; a name ending in '/' makes a directory
  Env env = {};          // more environment entries; "CC={D}/cc" installs the fake compiler
  std::string expected;  // standard output
  // These go to quarnix too, so they must be names that both programs understand. Anything that
  // only quarnix-lint knows, such as --enable, has to go into options.
  Args args = {"a.qx"};
  Args options = {};  // quarnix-lint's own options, put before args
};

// googletest finds this by argument-dependent lookup, so it must stay in the same namespace as
// LintCase. It makes a failure show the label rather than a dump of the whole row.
void PrintTo(const LintCase& c, std::ostream* os) { *os << c.label; }

// Builds the scratch directory of one row: a.qx first, then the other files, then the fake
// compiler if the row asks for it.
void set_up(const LintCase& row, const TempDir& dir) {
  if (!row.file.empty()) dir.write("a.qx", in_dir(row.file, dir.path()));
  dir.write_tree(row.others);
  for (const std::string& entry : row.env) {
    // The comparison is with the entry as the row spells it, before {D} is replaced. A row that
    // writes the compiler's path in another way gets no script and has to supply its own.
    if (entry == "CC={D}/cc") write_fake_compiler(dir);
  }
}

class Checks : public testing::TestWithParam<LintCase> {};

// Runs the row twice over the same files and environment. The checker's output must match to the
// byte, with nothing on standard error, and its status must follow from that output. quarnix then
// gets the same names and has to agree: a row with only warnings or notes needs 0 from both
// programs, a row with an error needs 1 from both.
TEST_P(Checks, GiveTheirFindingAndQuarnixsVerdict) {
  const LintCase& row = GetParam();
  TempDir dir;
  set_up(row, dir);
  Env env = joined(base_env(dir), row.env, dir);
  // Options come first and the names after them, so that each option is read before any file is
  // named.
  Args lint_args = row.options;
  lint_args.insert(lint_args.end(), row.args.begin(), row.args.end());
  RunResult result = lint(lint_args, env, dir);
  EXPECT_EQ(result.out, in_dir(row.expected, dir.path()));
  EXPECT_EQ(result.err, "");
  // The verdict is read from the report instead of being a member of the row, so a row cannot
  // contradict itself: "a.qx:4: error: ..." means 1, "a.qx:4: warning: ..." means 0. For the same
  // reason --werror cannot be used in this table, because it gives status 1 without an error line.
  bool has_error = result.out.find(": error: ") != std::string::npos;
  EXPECT_EQ(result.status, has_error ? 1 : 0);

  // row.options is left out here because those options belong to quarnix-lint alone.
  Args exists = {"--exists", "--static"};
  exists.insert(exists.end(), row.args.begin(), row.args.end());
  EXPECT_EQ(run_quarnix(exists, env, dir.path()).status, has_error ? 1 : 0);
}

// Version 1.5 lies below 2, so one file serves two opposite rows: "Requires.private: b >= 2" is
// not met and gives version-mismatch, while "Conflicts: b < 2" does match and gives conflict.
const Files b_version_1_5 = {{"b.qx", "Name: b\nVersion: 1.5\nDescription: b\n"}};
// Closes the loop for an a.qx that requires b. The requirement is by name, so even when a.qx was
// given as ./a.qx the way back ends at the package a, and the reported cycle reads /a -> b -> a.
const Files b_requires_a = {{"b.qx", "Name: b\nVersion: 1\nDescription: b\nRequires: a\n"}};
// The files are empty because the lookup goes by name. libhere.so is reached only through
// -L{D}/lib, while the two in syslib are reached through the default directory that the fake
// compiler reports. libexact.so.1 is neither libexact.so nor libexact.a, so it takes the exact
// form -l:libexact.so.1 to find it.
const Files libraries = {
    {"lib/libhere.so", ""}, {"syslib/libsys.a", ""}, {"syslib/libexact.so.1", ""}};

INSTANTIATE_TEST_SUITE_P(
    Lint, Checks,
    testing::Values(
        LintCase{"UndefinedVariable",
                 header + "Libs: -L${libdir}\n",
                 {},
                 {},
                 "a.qx:4: error: Variable 'libdir' not defined in 'a.qx' [undefined-variable]\n"},
        LintCase{"DuplicateVariable",
                 header + "x=1\nx=2\nCflags: -D${x}\n",
                 {},
                 {},
                 "a.qx:5: error: Duplicate definition of variable 'x' in 'a.qx' "
                 "[duplicate-variable]\n"},
        LintCase{"RepeatedField",
                 header + "Version: 2\n",
                 {},
                 {},
                 "a.qx:4: error: Version field occurs twice in 'a.qx' [repeated-field]\n"},
        LintCase{"RepeatedCflagsInItsOtherSpelling",
                 header + "Cflags: -DA\nCFlags: -DB\n",
                 {},
                 {},
                 "a.qx:5: error: Cflags field occurs twice in 'a.qx' [repeated-field]\n"},
        LintCase{"RepeatedLibsPrivate",
                 header + "Libs.private: -lm\nLibs.private: -ldl\n",
                 {},
                 {},
                 "a.qx:5: error: Libs.private field occurs twice in 'a.qx' [repeated-field]\n"},
        LintCase{"BadRequirementList",
                 header + "Requires: quarnix >=\n",
                 {},
                 {},
                 "a.qx:4: error: Comparison operator but no version after package name "
                 "'quarnix' in file 'a.qx' [bad-requirement-list]\n"},
        LintCase{"BadFlagField",
                 header + "Libs: -lm 'x\n",
                 {},
                 {},
                 "a.qx:4: error: Couldn't parse Libs field into an argument vector: Text ended "
                 "before matching quote was found for '. (The text was \xe2\x80\x9c-lm "
                 "'x\xe2\x80\x9d) [bad-flag-field]\n"},
        LintCase{"MissingField",
                 "Name: a\nVersion: 1\n",
                 {},
                 {},
                 "a.qx:0: error: Package 'a' has no Description: field [missing-field]\n"},
        LintCase{"MissingRequirement",
                 header + "Requires: nowhere\n",
                 {},
                 {},
                 "a.qx:4: error: Package 'nowhere', required by 'a', not found "
                 "[missing-requirement]\n"},
        LintCase{"BrokenRequirement",
                 header + "Requires: b\n",
                 {{"b.qx", "Name: b\nVersion: 1\n"}},
                 {},
                 "a.qx:4: error: Package 'b' has no Description: field [broken-requirement]\n"},
        LintCase{"BrokenThroughAPrivateRequirementOfARequirement",
                 header + "Requires: b\n",
                 {{"b.qx", "Name: b\nVersion: 1\nDescription: b\nRequires.private: nowhere\n"}},
                 {},
                 "a.qx:4: error: Package 'nowhere', required by 'b', not found "
                 "[broken-requirement]\n"},
        LintCase{"VersionMismatch",
                 header + "Requires.private: b >= 2\n",
                 b_version_1_5,
                 {},
                 "a.qx:4: error: Package 'a' requires 'b >= 2' but version of b is 1.5 "
                 "[version-mismatch]\n"},
        LintCase{"Conflict",
                 header + "Requires: b\nConflicts: b < 2\n",
                 b_version_1_5,
                 {},
                 "a.qx:5: error: Version 1.5 of b creates a conflict.\n"
                 "(b < 2 conflicts with a 1) [conflict]\n"},
        LintCase{"ConflictsInTheOrderOfTheDependencyWalk",
                 header + "Requires: b c\nConflicts: c, b\n",
                 {{"b.qx", "Name: b\nVersion: 1\nDescription: b\nRequires: c\n"},
                  {"c.qx", "Name: c\nVersion: 1\nDescription: c\n"}},
                 {},
                 "a.qx:5: error: Version 1 of b creates a conflict.\n"
                 "(b (any) (any) conflicts with a 1) [conflict]\n"
                 "a.qx:5: error: Version 1 of c creates a conflict.\n"
                 "(c (any) (any) conflicts with a 1) [conflict]\n"},
        LintCase{"UnknownKeywordWithSuggestion",
                 header + "Requries: quarnix\n",
                 {},
                 {},
                 "a.qx:4: warning: unknown keyword 'Requries' (did you mean 'Requires'?) "
                 "[unknown-keyword]\n"},
        LintCase{"UnknownKeywordInTheWrongCase",
                 header + "requires.private: quarnix\n",
                 {},
                 {},
                 "a.qx:4: warning: unknown keyword 'requires.private' (did you mean "
                 "'Requires.private'?) [unknown-keyword]\n"},
        LintCase{"UnknownKeywordWithoutSuggestion",
                 header + "Homepage: http://x/\n",
                 {},
                 {},
                 "a.qx:4: warning: unknown keyword 'Homepage' [unknown-keyword]\n"},
        LintCase{"IgnoredLine",
                 header + "Requires-private: quarnix\n",
                 {},
                 {},
                 "a.qx:4: warning: line is neither a field ('Keyword: value') nor a variable "
                 "('name=value'); it is ignored [ignored-line]\n"},
        LintCase{"OverriddenField",
                 header + "Requires: quarnix\nRequires: quarnix >= 0.1\n",
                 {},
                 {},
                 "a.qx:5: warning: Requires given again: this line replaces the list of line 4 "
                 "[overridden-field]\n"},
        LintCase{"EmptyFlagField",
                 header + "Libs:\n",
                 {},
                 {},
                 "a.qx:4: note: empty Libs field [empty-flag-field]\n",
                 {"a.qx"},
                 {"--enable=empty-flag-field"}},
        LintCase{"EmptyFlagFieldIsOffByDefault", header + "Libs:\n", {}, {}, ""},
        LintCase{"LinkerFlagInCflags",
                 header + "Cflags: -DA -lm\n",
                 {},
                 {},
                 "a.qx:4: warning: linker flag '-lm' in Cflags [linker-flag-in-cflags]\n"},
        LintCase{"CompilerFlagInLibs",
                 header + "Libs.private: -DA\n",
                 {},
                 {},
                 "a.qx:4: warning: compiler flag '-DA' in Libs.private "
                 "[compiler-flag-in-libs]\n"},
        LintCase{"SystemIncludeDirectory",
                 header + "Cflags: -I/usr/include\n",
                 {},
                 {"QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include"},
                 "a.qx:4: warning: '-I/usr/include' names a system include directory, which "
                 "quarnix drops [system-directory]\n"},
        // Through a variable it is what the variable holds, which the file
        // cannot avoid; each directory written out is reported once.
        LintCase{
            "SystemDirectoryOnlyWhereWrittenOut",
            header + "prefix=/usr\nincludedir=${prefix}/include\nlibdir={D}/sys\n" +
                "Cflags: -I${includedir} '-I/usr/include' -I${includedir}\n" +
                "Libs: -L${libdir} -L{D}/sys\n",
            {{"sys/", ""}},
            {"QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include", "QUARNIX_SYSTEM_LIBRARY_PATH={D}/sys"},
            "a.qx:7: warning: '-I/usr/include' names a system include directory, which "
            "quarnix drops [system-directory]\n"
            "a.qx:8: warning: '-L{D}/sys' names a system library directory, which quarnix "
            "drops [system-directory]\n"},
        LintCase{"SystemLibraryDirectoryFromTheEnvironment",
                 header + "Libs: -L{D}/sys\n",
                 {{"sys/", ""}},
                 {"QUARNIX_SYSTEM_LIBRARY_PATH=/x:{D}/sys"},
                 "a.qx:4: warning: '-L{D}/sys' names a system library directory, which quarnix "
                 "drops [system-directory]\n"},
        LintCase{"SystemDirectoryKeptWhenAllowed",
                 header + "Libs: -L{D}/sys\n",
                 {{"sys/", ""}},
                 {"QUARNIX_SYSTEM_LIBRARY_PATH={D}/sys", "QUARNIX_ALLOW_SYSTEM_LIBS="},
                 ""},
        LintCase{"MissingDirectory",
                 header + "Cflags: -I{D}/include\n",
                 {},
                 {},
                 "a.qx:4: warning: include directory '{D}/include' does not exist "
                 "[missing-directory]\n"},
        LintCase{"MissingDirectoryUnderTheSysroot",
                 header + "Cflags: -I/inc\nLibs: -L/lib2\n",
                 {{"root/inc/", ""}},
                 {"QUARNIX_SYSROOT_DIR={D}/root"},
                 "a.qx:5: warning: library directory '{D}/root/lib2' does not exist "
                 "[missing-directory]\n"},
        LintCase{"DirectoryWithABlank",
                 header + "Cflags: '-I{D}/my dir' '-I{D}/no dir'\n",
                 {{"my dir/", ""}},
                 {},
                 "a.qx:4: warning: include directory '{D}/no dir' does not exist "
                 "[missing-directory]\n"},
        LintCase{"LibraryNotFound",
                 header + "Libs: -L{D}/lib -lhere -lsys -l:libexact.so.1 -lnowhere\n",
                 libraries,
                 {"CC={D}/cc"},
                 "a.qx:4: warning: library '-lnowhere' not found: no libnowhere.so or "
                 "libnowhere.a in the -L directories or the linker's default directories "
                 "[library-not-found]\n"},
        LintCase{"ExactLibraryFileNotFound",
                 header + "Libs: -l:libexact.so.2\n",
                 libraries,
                 {"CC={D}/cc"},
                 "a.qx:4: warning: library '-l:libexact.so.2' not found: no libexact.so.2 in "
                 "the -L directories or the linker's default directories [library-not-found]\n"},
        LintCase{"LibraryInTheDirectoryOfARequirement",
                 header + "Requires: b\nLibs: -lb\n",
                 {{"b.qx", "Name: b\nVersion: 1\nDescription: b\nLibs: -L{D}/blib -lb\n"},
                  {"blib/libb.so", ""}},
                 {"CC={D}/cc"},
                 ""},
        LintCase{"LibraryCheckSkippedWithoutACompiler", header + "Libs: -lnowhere\n", {}, {}, ""},
        LintCase{"OneFindingPerLibraryAndLine",
                 header + "Libs: -lnowhere -lsys -lnowhere\nLibs.private: -lnowhere\n",
                 libraries,
                 {"CC={D}/cc"},
                 "a.qx:4: warning: library '-lnowhere' not found: no libnowhere.so or "
                 "libnowhere.a in the -L directories or the linker's default directories "
                 "[library-not-found]\n"
                 "a.qx:5: warning: library '-lnowhere' not found: no libnowhere.so or "
                 "libnowhere.a in the -L directories or the linker's default directories "
                 "[library-not-found]\n",
                 {"a.qx"},
                 {"--static"}},
        // Static archives are often not installed: Libs.private is looked
        // up only for a static link.
        LintCase{"LibsPrivateOnlyWithStatic",
                 header + "Libs: -L{D}/lib -lhere\nLibs.private: -lnowhere\n",
                 libraries,
                 {"CC={D}/cc"},
                 ""},
        LintCase{"RequirementCycle",
                 header + "Requires: b\n",
                 b_requires_a,
                 {},
                 "a.qx:4: warning: requirement cycle: a -> b -> a [requirement-cycle]\n"},
        LintCase{"CycleBackToAFileNamedByItsPath",
                 header + "Requires: b\n",
                 b_requires_a,
                 {},
                 "./a.qx:4: warning: requirement cycle: /a -> b -> a [requirement-cycle]\n",
                 {"./a.qx"}},
        LintCase{"RequiresItself",
                 header + "Requires.private: a\n",
                 {},
                 {},
                 "a.qx:4: warning: requirement cycle: a -> a [requirement-cycle]\n"},
        // quarnix ends these loops by the file's device and inode.
        LintCase{"CycleThroughFileNamesByWayOfALink",
                 header + "Requires: ${qxfiledir}/self/b.qx\n",
                 {{"self", ".", true},
                  {"b.qx",
                   "Name: b\nVersion: 1\nDescription: b\nRequires: ${qxfiledir}/self/"
                   "a.qx\n"}},
                 {},
                 "a.qx:4: warning: requirement cycle: a -> /b -> /a [requirement-cycle]\n"},
        LintCase{"RequiresItselfByFileName",
                 header + "Requires.private: ./a.qx\n",
                 {},
                 {},
                 "a.qx:4: warning: requirement cycle: a -> /a [requirement-cycle]\n"},
        LintCase{"RequiredTwice",
                 header + "Requires: quarnix\nRequires.private: quarnix\n",
                 {},
                 {},
                 "a.qx:5: warning: 'quarnix' is named in both Requires and Requires.private "
                 "[required-twice]\n"},
        LintCase{"UnusedVariable",
                 header + "x=1\n",
                 {},
                 {},
                 "a.qx:4: note: variable 'x' is defined but never used [unused-variable]\n",
                 {"a.qx"},
                 {"--enable=unused-variable"}},
        LintCase{"EscapedDollarIsNoReference",
                 header + "x=1\nCflags: -DY=$${x}\n",
                 {},
                 {},
                 "a.qx:4: note: variable 'x' is defined but never used [unused-variable]\n",
                 {"a.qx"},
                 {"--enable=unused-variable"}},
        LintCase{"UsedThroughALaterVariable",
                 header + "x=1\ny=${x}\nCflags: -D${y}\n",
                 {},
                 {},
                 "",
                 {"a.qx"},
                 {"--enable=unused-variable"}},
        LintCase{"UnusedVariableIsOffByDefault", header + "x=1\n", {}, {}, ""},
        LintCase{"HiddenByAGlobalVariable",
                 header + "qx_top_builddir=/b\nCflags: -DB=${qx_top_builddir}\n",
                 {},
                 {},
                 "a.qx:4: note: variable 'qx_top_builddir' is defined but never used: the "
                 "global variable of that name hides it [unused-variable]\n",
                 {"a.qx"},
                 {"--enable=unused-variable"}},
        LintCase{"UnreadableFile",
                 "",
                 {},
                 {},
                 "missing.qx:0: error: Failed to open 'missing.qx': No such file or directory "
                 "[unreadable-file]\n",
                 {"missing.qx"}},
        LintCase{"PackageNotFound",
                 "",
                 {},
                 {},
                 "nosuch:0: error: No package 'nosuch' found [package-not-found]\n",
                 {"nosuch"}}),
    CaseLabel());

TEST(Lint, ReportsEveryMistakeOfAFileInLineOrder) {
  TempDir dir;
  // CR LF, a lone CR and LF CR line ends, and a continued Libs line.
  dir.write("m.qx", in_dir("prefix={D}/m\r\n"
                           "Name: m\r\n"
                           "Version: 1\r\n"
                           "Requries: quarnix\r\n"
                           "Libs: -L${prefix}/lib \\\r\n"
                           "  -lm -DX\r\n"
                           "Cflags: -I${nope}\r\n"
                           "\r\n"
                           "Version: 2\r\n"
                           "unused=1\r"
                           "Libs.private:\n\r",
                           dir.path()));
  RunResult result =
      lint({"--enable=unused-variable,empty-flag-field", "m.qx"}, base_env(dir), dir);
  // The missing Description belongs to no line, so its 0 sorts before everything else. -DX stands
  // on the sixth line of the text but is reported on 5, where its field begins. -lm gives nothing,
  // since the base environment has no compiler that can be run.
  EXPECT_EQ(result.out,
            in_dir("m.qx:0: error: Package 'm' has no Description: field [missing-field]\n"
                   "m.qx:4: warning: unknown keyword 'Requries' (did you mean 'Requires'?) "
                   "[unknown-keyword]\n"
                   "m.qx:5: warning: compiler flag '-DX' in Libs [compiler-flag-in-libs]\n"
                   "m.qx:5: warning: library directory '{D}/m/lib' does not exist "
                   "[missing-directory]\n"
                   "m.qx:7: error: Variable 'nope' not defined in 'm.qx' [undefined-variable]\n"
                   "m.qx:9: error: Version field occurs twice in 'm.qx' [repeated-field]\n"
                   "m.qx:10: note: variable 'unused' is defined but never used "
                   "[unused-variable]\n"
                   "m.qx:11: note: empty Libs.private field [empty-flag-field]\n",
                   dir.path()));
  EXPECT_EQ(result.status, 1);
}

// A fatal condition is classified by what went wrong, not by its message:
// a path that reads like another kind of message changes nothing.
TEST(Lint, FatalConditionsKeepTheirCheckWhateverThePathSays) {
  TempDir dir;
  // The slash splits this into a directory with an odd name and the file a.qx inside it. The
  // directory's name imitates the wording of the variable and repeated-field errors, and it turns
  // up inside the real messages because they quote the path.
  const std::string path = "Variable 'x' field occurs twice in 'y/a.qx";
  dir.write(path, header + "Requires: foo,\nLibs: 'x\n");
  RunResult result = lint({path}, base_env(dir), dir);
  EXPECT_EQ(result.out, path + ":4: error: Empty package name in Requires or Conflicts in file '" +
                            path + "' [bad-requirement-list]\n" + path +
                            ":5: error: Couldn't parse Libs field into an argument vector: Text "
                            "ended before matching quote was found for '. (The text was "
                            "\xe2\x80\x9c'x\xe2\x80\x9d) [bad-flag-field]\n");
  EXPECT_EQ(result.status, 1);
}

TEST(Lint, ExamplePackagesHaveNoError) {
  TempDir dir;
  // The search path points at the source tree, so base_env does not fit here. QUARNIX_SOURCE_DIR
  // has to be a string literal, since it is joined to its neighbours by literal concatenation.
  Env env = {"QUARNIX_PATH=" QUARNIX_SOURCE_DIR "/examples",
             "QUARNIX_LIBDIR=", "CC=/nonexistent/cc"};
  RunResult result = lint({"--all"}, env, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // With an empty report the loop below would have no line to look at and would pass without
  // testing anything, so the test stops here.
  ASSERT_NE(result.out, "");
  std::size_t start = 0;
  // Cuts the report into lines. Every finding ends in a newline, and end + 1 steps over it, so the
  // loop stops once start reaches the size of the output.
  while (start < result.out.size()) {
    std::size_t end = result.out.find('\n', start);
    std::string line = result.out.substr(start, end - start);
    EXPECT_TRUE(line.ends_with("[missing-directory]") || line.ends_with("[unused-variable]"))
        << line;
    EXPECT_NE(line.find(": warning: "), std::string::npos) << line;
    start = end + 1;
  }
  // Each of these packages has to have at least one finding of its own. This shows that --all
  // really reached the files of the examples directory and did not stop after the first.
  for (const char* name : {"colorm", "imagekit", "thumbnailer", "zlite"}) {
    EXPECT_NE(result.out.find(std::string("/examples/") + name + ".qx:"), std::string::npos)
        << name;
  }
}

// The checker prints the path as it found it through the search path, so the expected findings are
// built from this same string.
const std::string realworld_dir = QUARNIX_SOURCE_DIR "/tests/lint/realworld";

// Stand-ins for the packages the real files require that are not among them.
void write_stand_ins(const TempDir& dir) {
  // The version has to satisfy the bounds that the real files put on these packages, otherwise the
  // runs over them would gain version-mismatch errors.
  for (const char* name :
       {"absl_strings_internal", "absl_base", "absl_bits", "absl_config", "absl_core_headers",
        "absl_endian", "absl_int128", "absl_memory", "absl_raw_logging_internal",
        "absl_throw_delegate", "absl_type_traits"}) {
    dir.write(std::string("stand-ins/") + name + ".qx", package_file(name, "20220623"));
  }
  // Some of these names contain dots. The extension is appended to the whole name, so gdk-3.0
  // becomes gdk-3.0.qx.
  for (const char* name :
       {"zlib", "mount", "libselinux", "libpcre2-8", "libffi", "gdk-3.0", "atk", "cairo",
        "cairo-gobject", "gdk-pixbuf-2.0", "atk-bridge-2.0", "wayland-client", "xkbcommon",
        "wayland-cursor", "wayland-egl", "epoxy", "fribidi", "pangoft2", "gio-unix-2.0"}) {
    dir.write(std::string("stand-ins/") + name + ".qx", package_file(name, "99"));
  }
}

// The real files first, then the stand-ins; the system directories as a
// default build has them, whatever this build has.
Env realworld_env(const TempDir& dir) {
  return {"QUARNIX_PATH=" + realworld_dir + ":" + dir.path() + "/stand-ins",
          "QUARNIX_LIBDIR=", "QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include",
          "QUARNIX_SYSTEM_LIBRARY_PATH=/usr/lib:/lib", "CC=/nonexistent/cc"};
}

// What the default checks find on real files is what their maintainers would
// fix: gtk+-3.0 names atk in both lists (so an atk too old for Requires passes
// --exists), libpq misspells URL, graphite2 writes out /usr/include. Variables
// offered for --variable, empty fields and directories that reach a system
// directory through a variable are no findings. Whether a directory exists
// depends on the machine, so that check is off here.
TEST(Lint, RealPackageFilesGiveOnlyWhatTheirMaintainersWouldFix) {
  TempDir dir;
  write_stand_ins(dir);
  // CC cannot be run in this environment, so no -l flag is looked up and the result does not
  // depend on the libraries installed on the machine.
  RunResult result = lint({"--all", "--disable=missing-directory"}, realworld_env(dir), dir);
  EXPECT_EQ(result.out,
            realworld_dir +
                "/graphite2.qx:6: warning: '-I/usr/include' names a system include directory, "
                "which quarnix drops [system-directory]\n" +
                realworld_dir +
                "/gtk+-3.0.qx:14: warning: 'atk' is named in both Requires and Requires.private "
                "[required-twice]\n" +
                realworld_dir +
                "/libpq.qx:8: warning: unknown keyword 'Url' (did you mean 'URL'?) "
                "[unknown-keyword]\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// curl's Libs.private names ssh2, ssl, crypto and lber twice each: a static
// link looks for each library once, and a shared one not at all. Under an
// empty sysroot and with a compiler that knows no library, none is found.
TEST(Lint, RealLibsPrivateIsLookedUpOnlyForAStaticLink) {
  TempDir dir;
  // Library lookups need a compiler that runs. This one reports syslib, which stays empty in this
  // test.
  write_fake_compiler(dir);
  Env env = realworld_env(dir);
  // Overwrites the CC entry at the end of realworld_env instead of adding a second one, so it must
  // come before the push_back below.
  env.back() = "CC=" + dir.path() + "/cc";
  // No directory named root is created, so the -L directories of the real file lead nowhere,
  // whatever the machine has installed. This is also why both runs switch the missing-directory
  // check off.
  env.push_back("QUARNIX_SYSROOT_DIR=" + dir.path() + "/root");
  const std::string curl = realworld_dir + "/libcurl.qx";
  auto not_found = [&](int line, const std::string& name) {
    return curl + ":" + std::to_string(line) + ": warning: library '-l" + name +
           "' not found: no lib" + name + ".so or lib" + name +
           ".a in the -L directories or the linker's default directories [library-not-found]\n";
  };
  EXPECT_EQ(lint({"--disable=missing-directory", curl}, env, dir).out, not_found(13, "curl"));
  std::string expected = not_found(13, "curl");
  // The names stand in the order in which the field first mentions them. A library that the field
  // repeats keeps its first place and is not listed again.
  for (const char* name : {"nghttp2", "idn2", "rtmp", "ssh2", "psl", "ssl", "crypto", "gssapi_krb5",
                           "lber", "ldap", "zstd", "brotlidec", "z"}) {
    expected += not_found(14, name);
  }
  EXPECT_EQ(lint({"--disable=missing-directory", "--static", curl}, env, dir).out, expected);
}

// One combination of options, run on a file that has something for three checks, one of each
// severity.
struct SelectionCase {
  const char* label;
  Args options;
  std::string expected;  // the checks that gave a finding, in order
  // 1 exactly when the repeated-field error is among the findings. An error whose check is
  // switched off does not count.
  int status;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.label; }

class Selection : public testing::TestWithParam<SelectionCase> {};

// --enable and --disable take lists and "all"; the later option wins.
TEST_P(Selection, EnableAndDisableInTheirOrder) {
  TempDir dir;
  dir.write("a.qx", header + "unused=1\nHomepage: x\nVersion: 2\n");
  Args args = GetParam().options;
  args.push_back("a.qx");
  RunResult result = lint(args, base_env(dir), dir);
  std::string checks;
  // Picks the check name out of each finding, brackets included. For "[unknown-keyword]" the
  // closing bracket is 16 characters after the opening one, and the + 1 makes the length 17. It
  // relies on no message about this file having a bracket of its own.
  for (std::size_t open = result.out.find('['); open != std::string::npos;
       open = result.out.find('[', open + 1)) {
    checks += result.out.substr(open, result.out.find(']', open) + 1 - open);
  }
  EXPECT_EQ(checks, GetParam().expected);
  EXPECT_EQ(result.status, GetParam().status);
}

// EnableAList also turns on empty-flag-field, which stays silent because the file has no empty
// field. The two rows with --disable=all differ only in order: a check enabled afterwards runs,
// one enabled before is switched off again. EnableAllButAList ends with status 0 because the only
// error belongs to a disabled check.
INSTANTIATE_TEST_SUITE_P(
    Lint, Selection,
    testing::Values(
        SelectionCase{"Defaults", {}, "[unknown-keyword][repeated-field]", 1},
        SelectionCase{"DisableOne", {"--disable=unknown-keyword"}, "[repeated-field]", 1},
        SelectionCase{"EnableAList",
                      {"--enable=empty-flag-field,unused-variable"},
                      "[unused-variable][unknown-keyword][repeated-field]",
                      1},
        SelectionCase{"DisableAllThenEnableOne",
                      {"--disable=all", "--enable=unused-variable"},
                      "[unused-variable]",
                      0},
        SelectionCase{
            "EnableOneThenDisableAll", {"--enable=unused-variable", "--disable=all"}, "", 0},
        SelectionCase{"EnableAllButAList",
                      {"--enable=all", "--disable=repeated-field,unknown-keyword"},
                      "[unused-variable]",
                      0}),
    CaseLabel());

TEST(Lint, ListChecksSaysWhatEachCheckIsAndWhetherItRuns) {
  TempDir dir;
  RunResult result = lint({"--list-checks"}, base_env(dir), dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::vector<std::string> lines;
  // Every line ends in a newline, so end is a valid position and start moves to the character
  // behind it.
  for (std::size_t start = 0, end; start < result.out.size(); start = end + 1) {
    end = result.out.find('\n', start);
    lines.push_back(result.out.substr(start, end - start));
  }
  // The count comes from the checker's own table, so a new check needs no change here. It is an
  // ASSERT because front() below must not be called on an empty vector.
  ASSERT_EQ(lines.size(), all_checks().size());
  // The columns are padded to 23, 9 and 5 characters, so the spaces are part of what is compared:
  // "on" is followed by three of them and "off" by two.
  EXPECT_EQ(lines.front(), "unreadable-file        error    on   the file cannot be opened");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "unused-variable        note     off  a variable that nothing in the file "
                      "refers to"),
            lines.end());
  // The list shows the state after the options have been applied, so the same check now says "on"
  // instead of "off". The newline in the text searched for ties the match to the start of a line.
  RunResult enabled = lint({"--enable=unused-variable", "--list-checks"}, base_env(dir), dir);
  EXPECT_NE(enabled.out.find("\nunused-variable        note     on   "), std::string::npos);
}

TEST(Lint, VersionIsTheToolsOwn) {
  TempDir dir;
  RunResult result = lint({"--version"}, base_env(dir), dir);
  EXPECT_EQ(result.out, QUARNIX_VERSION "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// Files that require each other, some broken: a requirement loaded while
// checking one file must not carry over into the next.
const Files entangled = {
    {"a.qx", "Name: a\nVersion: 1\nDescription: d\nRequires: b\nx=1\n"},
    {"b.qx", "Name: b\nVersion: 1\nRequires: c\n"},
    {"c.qx", "Name: c\nVersion: 1\nDescription: d\nRequires: a >= 2, d\n"},
    {"d.qx", "Name: d\nVersion: 1\nDescription: d\nConflicts: e\nRequires.private: e\n"},
    {"e.qx", "Name: e\nVersion: 1\nDescription: d\nRequires: d\nLibs: -DE\n"},
    {"f.qx", "Name: f\nVersion: 1\nDescription: d\nRequires: f, a\nRequries: x\n"},
};

// Compares one run over all files with the joined output of six separate runs. The two can be
// equal only because entangled lists its files in path order, the order in which --all reports
// them.
TEST(Lint, AllInOneProcessGivesWhatEachFileGivesAlone) {
  TempDir dir;
  dir.write_tree(entangled);
  Env env = base_env(dir);
  env.push_back("QUARNIX_DISABLE_UNINSTALLED=");
  std::string one_by_one;
  for (const FixtureEntry& file : entangled) {
    // Drops the three characters of ".qx", so that a.qx is asked for as the package a. It is then
    // found through the search path and reported with the same full path as under --all.
    one_by_one += lint({file.path.substr(0, file.path.size() - 3)}, env, dir).out;
  }
  RunResult all = lint({"--all"}, env, dir);
  EXPECT_EQ(all.out, one_by_one);
  // Equality alone would also hold for a set without trouble, so these three make sure that the
  // hard cases occur. d requires and conflicts with e, b has no Description and so breaks a, and d
  // and e require each other.
  EXPECT_NE(all.out.find("[conflict]"), std::string::npos);
  EXPECT_NE(all.out.find("[broken-requirement]"), std::string::npos);
  EXPECT_NE(all.out.find("[requirement-cycle]"), std::string::npos);
}

TEST(Lint, JsonFormEscapesQuotesLineEndsAndBytesThatAreNotUtf8) {
  TempDir dir;
  // The byte e9 is followed by a brace, so it is not valid UTF-8. The package conflicts with
  // itself, which gives a message that contains a line end.
  dir.write("a.qx", header + "Cflags: -D${caf\xe9}\nLibs: -L${\"q\"}\nConflicts: a\n");
  RunResult result = lint({"--format=json", "a.qx"}, base_env(dir), dir);
  EXPECT_EQ(result.out,
            "[\n"
            "  {\"file\": \"a.qx\", \"line\": 4, \"severity\": \"error\", \"check\": "
            "\"undefined-variable\", \"message\": \"Variable 'caf\\u00e9' not defined in "
            "'a.qx'\"},\n"
            "  {\"file\": \"a.qx\", \"line\": 5, \"severity\": \"error\", \"check\": "
            "\"undefined-variable\", \"message\": \"Variable '\\\"q\\\"' not defined in "
            "'a.qx'\"},\n"
            "  {\"file\": \"a.qx\", \"line\": 6, \"severity\": \"error\", \"check\": "
            "\"conflict\", \"message\": \"Version 1 of a creates a conflict.\\n(a (any) (any) "
            "conflicts with a 1)\"}\n"
            "]\n");
  EXPECT_EQ(result.status, 1);
  // A report without findings is still a valid, empty array. This run also gives the value of
  // --format as a separate argument, where the run above joins it with an equals sign.
  dir.write("clean.qx", header);
  EXPECT_EQ(lint({"--format", "json", "clean.qx"}, base_env(dir), dir).out, "[]\n");
}

// One call of the checker with the status and the exact standard error it must give. The findings
// themselves are not compared here.
struct StatusCase {
  const char* label;
  Args args;
  int status;
  std::string err;
  std::string stdout_path = "";  // standard output goes there instead
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.label; }

class ExitStatus : public testing::TestWithParam<StatusCase> {};

// Writes one file for each degree of trouble: none, a warning, a note and an error. The note in
// noted.qx appears only when its check is enabled.
TEST_P(ExitStatus, SaysWhetherAnErrorWasFound) {
  TempDir dir;
  dir.write("clean.qx", header);
  dir.write("warned.qx", header + "Homepage: x\n");
  dir.write("noted.qx", header + "x=1\n");
  dir.write("broken.qx", header + "Version: 2\n");
  RunResult result = lint(GetParam().args, base_env(dir), dir, GetParam().stdout_path);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.err, GetParam().err);
}

// Status 1 stands for an error found, a warning under --werror or a report that could not be
// written; 2 stands for arguments that make no sense. Notes do not count even with --werror. A
// single bad name spoils a list: the valid unused-variable does not save
// "unused-variable,unused-variables", and a trailing comma leaves an empty name. On Linux every
// write to /dev/full fails for lack of space, so the clean file passes there only because it has
// nothing to print.
INSTANTIATE_TEST_SUITE_P(
    Lint, ExitStatus,
    testing::Values(
        StatusCase{"Clean", {"clean.qx"}, 0, ""}, StatusCase{"WarningsOnly", {"warned.qx"}, 0, ""},
        StatusCase{"AnError", {"clean.qx", "broken.qx"}, 1, ""},
        StatusCase{"WarningsWithWerror", {"--werror", "warned.qx"}, 1, ""},
        StatusCase{"CleanWithWerror", {"--werror", "clean.qx"}, 0, ""},
        StatusCase{"NotesWithWerror", {"--werror", "--enable=all", "noted.qx"}, 0, ""},
        StatusCase{"ErrorOfACheckThatIsOff", {"--disable=repeated-field", "broken.qx"}, 0, ""},
        StatusCase{"UnknownCheck",
                   {"--enable=unused-variable,unused-variables", "clean.qx"},
                   2,
                   "Unknown check 'unused-variables' for --enable (see --list-checks)\n"},
        StatusCase{"MissingCheckName",
                   {"--disable=unknown-keyword,", "clean.qx"},
                   2,
                   "Missing check name for --disable (see --list-checks)\n"},
        StatusCase{"UnknownOption", {"--bogus", "clean.qx"}, 2, "Unknown option --bogus\n"},
        StatusCase{"NoArguments",
                   {},
                   2,
                   "No package files or package names given (use --all for every package)\n"},
        StatusCase{"BadFormat",
                   {"--format=xml", "clean.qx"},
                   2,
                   "Unknown format 'xml' for --format (use text or json)\n"},
        StatusCase{
            "FormatWithoutValue", {"clean.qx", "--format"}, 2, "Missing argument for --format\n"},
        // A report that cannot be written fails the run; nothing to write cannot fail.
        StatusCase{"WarningsToFullDevice",
                   {"warned.qx"},
                   1,
                   "quarnix-lint: error writing to standard output: No space left on device\n",
                   "/dev/full"},
        StatusCase{"HelpToFullDevice",
                   {"--help"},
                   1,
                   "quarnix-lint: error writing to standard output: No space left on device\n",
                   "/dev/full"},
        StatusCase{"CleanToFullDevice", {"clean.qx"}, 0, "", "/dev/full"}),
    CaseLabel());

// A package file with one distinct finding, to see which file was checked.
std::string marked(const std::string& mark) { return header + mark + "=1\n"; }

// Files by path, each with the mark it carries.
using Marks = std::vector<std::pair<std::string, std::string>>;

// Writes each file (the first of a pair) marked with the second.
void write_marked(const TempDir& dir, const Marks& files) {
  for (const auto& [path, mark] : files) dir.write(path, marked(mark));
}

// The finding a marked file gives.
std::string mark_found(const std::string& path, const std::string& mark) {
  return path + ":4: note: variable '" + mark + "' is defined but never used [unused-variable]\n";
}

// quarnix-lint with the check that finds the marks.
RunResult lint_marked(Args args, const Env& env, const TempDir& dir) {
  // The mark shows up through a check that is off by default. The option goes in front of the
  // names; args is a copy, so the caller's list is not changed.
  args.insert(args.begin(), "--enable=unused-variable");
  return lint(args, env, dir);
}

// Package a exists in both directories and comes from one, since QUARNIX_PATH is searched before
// QUARNIX_LIBDIR. Package b exists only in two, where the file with -uninstalled in its name is
// preferred to b.qx.
TEST(Arguments, PackageNamesAreFoundAsQuarnixFindsThem) {
  TempDir dir;
  write_marked(dir, {{"one/a.qx", "one"},
                     {"two/a.qx", "two"},
                     {"two/b.qx", "b"},
                     {"two/b-uninstalled.qx", "b_uninstalled"}});
  Env env = {"QUARNIX_PATH=" + dir.path() + "/one", "QUARNIX_LIBDIR=" + dir.path() + "/two",
             "CC=/nonexistent/cc"};
  EXPECT_EQ(lint_marked({"a", "b"}, env, dir).out,
            mark_found(dir / "one/a.qx", "one") +
                mark_found(dir / "two/b-uninstalled.qx", "b_uninstalled"));
  // With this variable in the environment the -uninstalled file is passed over, and the same name
  // leads to b.qx.
  env.push_back("QUARNIX_DISABLE_UNINSTALLED=");
  EXPECT_EQ(lint_marked({"b"}, env, dir).out, mark_found(dir / "two/b.qx", "b"));
}

// quarnix is a package that the program supplies itself, so other files can require it although no
// quarnix.qx exists. Naming it is accepted without a finding, whereas an unknown name gives a
// package-not-found error.
TEST(Arguments, TheVirtualPackageHasNoFileToCheck) {
  TempDir dir;
  RunResult result = lint({"quarnix"}, base_env(dir), dir);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
}

// The -uninstalled file is checked as a file of its own beside a.qx and comes first, because '-'
// sorts before '.'. q/a.qx is left out, since p/a.qx hides it.
TEST(Arguments, AllChecksEveryIndexedFileOnceInPathOrder) {
  TempDir dir;
  write_marked(dir, {{"p/b.qx", "b"},
                     {"p/a.qx", "a"},
                     {"p/a-uninstalled.qx", "a_uninstalled"},
                     {"q/a.qx", "shadowed"}});
  Env env = {"QUARNIX_PATH=" + dir.path() + "/p:" + dir.path() + "/q",
             "QUARNIX_LIBDIR=", "CC=/nonexistent/cc"};
  // a and p/b.qx are already covered by --all. Naming them again must not repeat their findings.
  EXPECT_EQ(lint_marked({"--all", "a", dir / "p/b.qx"}, env, dir).out,
            mark_found(dir / "p/a-uninstalled.qx", "a_uninstalled") +
                mark_found(dir / "p/a.qx", "a") + mark_found(dir / "p/b.qx", "b"));
}

TEST(Arguments, FindingsOfARequiredFileOnlyWhenItIsNamed) {
  TempDir dir;
  dir.write("a.qx", header + "Requires: b\n");
  dir.write("b.qx", "Name: b\nVersion: 1\nDescription: b\nHomepage: x\n");
  EXPECT_EQ(lint({"a.qx"}, base_env(dir), dir).out, "");
  EXPECT_EQ(lint({"a.qx", "b.qx"}, base_env(dir), dir).out,
            "b.qx:4: warning: unknown keyword 'Homepage' [unknown-keyword]\n");
}

// Neither file has a Name, so the message shows the key that was made from the path: the text from
// the last slash on, without ".qx". Thus sub/a.qx becomes /a and sub/plain becomes /plain, while a
// path without a slash, such as fifo.qx, gives a key without one.
TEST(Arguments, AFileNamedByItsPathIsKeyedAsQuarnixKeysIt) {
  TempDir dir;
  dir.write("sub/a.qx", "Version: 1\nDescription: d\n");
  dir.write("sub/plain", "Version: 1\nDescription: d\n");
  RunResult result = lint({"sub/a.qx", "sub/plain"}, base_env(dir), dir);
  EXPECT_EQ(result.out,
            "sub/a.qx:0: error: Package '/a' has no Name: field [missing-field]\n"
            "sub/plain:0: error: Package '/plain' has no Name: field [missing-field]\n");
}

// What is not a regular file is read as quarnix reads it: a FIFO that nobody
// writes to as an empty file, without blocking; a device not at all.
TEST(Arguments, FilesThatAreNotRegularReadAsEmpty) {
  TempDir dir;
  // The test stops if the FIFO cannot be made, because a missing file would give an
  // unreadable-file error instead of the findings expected below.
  ASSERT_EQ(mkfifo((dir / "fifo.qx").c_str(), 0600), 0);
  // Reading /dev/zero never reaches an end, so the run can finish only if the checker does not
  // read through the link until end of file.
  fs::create_symlink("/dev/zero", dir / "zero.qx");
  for (const std::string name : {"fifo", "zero"}) {
    RunResult result = lint({name + ".qx"}, base_env(dir), dir);
    EXPECT_EQ(result.status, 1) << name;
    std::string expected;
    for (const char* field : {"Name", "Version", "Description"}) {
      expected += name + ".qx:0: error: Package '" + name + "' has no " + field +
                  ": field [missing-field]\n";
    }
    EXPECT_EQ(result.out, expected);
  }
}

}  // namespace
