// The query run of the built binary, one output mode at a time: the
// existence and version checks, every printed output with its exit status,
// the request log, the command-line package list, and where errors go.
//
// All runs share one set of package files in two search directories:
//
//   first/   beta 1.0, delta 0.9 (Libs.private), epsilon 1.0 and its
//            uninstalled variant epsilon-uninstalled 1.1
//   second/  alpha 1.5 (URL; Requires beta, gamma >= 2.0; Requires.private
//            delta; Libs.private), gamma 2.1 (no Cflags), plain 3.0 (no
//            variables, no flags), sys 1.0 (flags in system directories),
//            priv 1.0 (beta both public and private), usesunin 1.0 (requires
//            epsilon, satisfied by its uninstalled variant)
//   lib/foo.qx and lib/.qx, named by their file names (the runs start in
//            the root).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "cli_runner.h"
#include "messages.h"
#include "string_table.h"
#include "text_lines.h"

namespace {

// One run of the binary and the exact status, standard output and standard error it must give.
struct Case {
  Args args;
  Env env;  // added to the search-path settings
  int status;
  std::string out;
  std::string err;
};

// The shared package files, written once by the constructor. The expected texts below spell out
// their names, versions and flags, so a change to a file here has to be followed there.
class Packages {
 public:
  Packages() {
    first_ = dir_.mkdir("first");
    second_ = dir_.mkdir("second");
    write_first();
    write_second();
    // lib is in neither search directory, so these two packages are reached by file name and do
    // not show up in --list-all.
    dir_.write("lib/foo.qx",
               "Name: Foo\n"
               "Description: Named by its file\n"
               "Version: 4.2\n"
               "Cflags: -I/opt/foo/include\n"
               "Libs: -lfoo\n");
    // Named as lib/.qx, its key is "/".
    dir_.write("lib/.qx",
               "Name: Dot\n"
               "Description: A key of slashes only\n"
               "Version: 0.1\n");
  }

  const std::string& root() const { return dir_.path(); }
  const std::string& first() const { return first_; }
  const std::string& second() const { return second_; }

  // Only the two fixture directories: QUARNIX_LIBDIR is set but empty, so
  // the built-in directories stay out.
  Env env(const Env& extra = {}) const {
    // The order matters to the expected flags: first/ comes before second/, so the -I and -L flags
    // of beta precede those of alpha, even though alpha is the one that requires beta.
    return search_path_env(first_ + ":" + second_, with_default_system_dirs(extra));
  }

 private:
  void write_first() const {
    dir_.write("first/beta.qx",
               "prefix=/opt/beta\n"
               "\n"
               "Name: Beta\n"
               "Description: The beta library\n"
               "Version: 1.0\n"
               "Cflags: -I${prefix}/include\n"
               "Libs: -L${prefix}/lib -lbeta\n");
    // The -lz in Libs.private shows whether private linker flags were read: --libs-only-l gives
    // "-ldelta", and with --static "-ldelta -lz".
    dir_.write("first/delta.qx",
               "Name: Delta\n"
               "Description: A private helper\n"
               "Version: 0.9\n"
               "Cflags: -DDELTA\n"
               "Libs: -L/opt/delta/lib -ldelta\n"
               "Libs.private: -lz\n");
    dir_.write("first/epsilon.qx",
               "Name: Epsilon\n"
               "Description: Installed epsilon\n"
               "Version: 1.0\n");
    // Its version and Cflags differ from those of epsilon.qx, so the output tells which of the two
    // files answered: 1.1 for this one, 1.0 for the other.
    dir_.write("first/epsilon-uninstalled.qx",
               "Name: Epsilon\n"
               "Description: Epsilon in its build tree\n"
               "Version: 1.1\n"
               "Cflags: -I/build/epsilon\n");
  }

  void write_second() const {
    // Requires, Requires.private and Libs.private each bring in flags of their own, so an expected
    // flags string shows which of the fields were read. The URL adds a second line to the report
    // of a failed version check.
    dir_.write("second/alpha.qx",
               "# The alpha library\n"
               "prefix=/opt/alpha\n"
               "libdir=${prefix}/lib\n"
               "includedir=${prefix}/include\n"
               "\n"
               "Name: Alpha\n"
               "Description: The alpha library\n"
               "Version: 1.5\n"
               "URL: https://alpha.example.org/\n"
               "Requires: beta, gamma >= 2.0\n"
               "Requires.private: delta\n"
               "Cflags: -I${includedir} -DALPHA -pthread\n"
               "Libs: -L${libdir} -lalpha -pthread\n"
               "Libs.private: -L/opt/alpha/private -lm\n");
    // 2.1 satisfies the "gamma >= 2.0" of alpha. With no Cflags field, gamma also serves as a
    // package whose --cflags output is an empty line.
    dir_.write("second/gamma.qx",
               "Name: Gamma\n"
               "Description: A library without headers\n"
               "Version: 2.1\n"
               "Libs: -lgamma -Wl,--as-needed\n");
    dir_.write("second/plain.qx",
               "Name: Plain\n"
               "Description: Nothing but metadata\n"
               "Version: 3.0\n");
    // Both fields pair a system directory with an ordinary one, so a run shows that the first is
    // dropped and the second kept.
    dir_.write("second/sys.qx",
               "Name: Sys\n"
               "Description: Flags in system directories\n"
               "Version: 1.0\n"
               "Cflags: -I/usr/include -I/opt/sys/include -DSYS\n"
               "Libs: -L/usr/lib -L/opt/sys/lib -lsys\n");
    // beta is constrained in the public list and bare in the private one, so the printed form
    // tells which entry was found. delta is in the private list alone.
    dir_.write("second/priv.qx",
               "Name: Priv\n"
               "Description: Required both ways\n"
               "Version: 1.0\n"
               "Requires: beta >= 0.1\n"
               "Requires.private: beta, delta >= 0.5\n");
    // Both epsilon files satisfy >= 1.0, so the version check does not decide between them; the
    // preference for the uninstalled variant does.
    dir_.write("second/usesunin.qx",
               "Name: UsesUnin\n"
               "Description: Requires an uninstalled package\n"
               "Version: 1.0\n"
               "Requires: epsilon >= 1.0\n");
  }

  // Declared before the two paths because it owns the directories they name; the constructor body
  // needs it ready.
  TempDir dir_;
  std::string first_;
  std::string second_;
};

// Built on the first call and then shared by the tests of this process. It is handed out as const,
// and a test that needs to write files uses a directory of its own, as QueryLog does.
const Packages& packages() {
  static const Packages instance;
  return instance;
}

// Runs start in the root of the tree, which is what makes the relative name lib/foo.qx resolve.
RunResult run(const Args& args, const Env& extra = {}) {
  return run_quarnix(args, packages().env(extra), packages().root());
}

// Runs the cases in order and compares all three results exactly. The checks are EXPECT, so a
// failing case does not stop the ones after it, and the trace names the arguments and environment
// of the case at fault.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(run_description(c.args, c.env));
    RunResult result = run(c.args, c.env);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

std::string short_not_found(const std::string& name) {
  return "No package '" + name + "' found\n";
}

// The report of a failed version check. The entry is the constraint as applied, while the name is
// the Name field of the file, not the key: "beta >= 1.2" is followed by "version of Beta is 1.0".
// The line about new versions appears just for a package with a URL.
std::string requested(const std::string& entry, const std::string& name, const std::string& version,
                      const std::string& url = "") {
  std::string text = "Requested '" + entry + "' but version of " + name + " is " + version + "\n";
  if (!url.empty()) text += "You may find new versions of " + name + " at " + url + "\n";
  return text;
}

const char kAlphaUrl[] = "https://alpha.example.org/";

// Despite its name this serves any constraint that alpha 1.5 fails, such as "alpha != 1.5" or
// "alpha <= 1.0", since the wording does not depend on the operator.
std::string alpha_too_old(const std::string& entry) {
  return requested(entry, "Alpha", "1.5", kAlphaUrl);
}

// Errors in the package list use the wording for errors in a package file, with this fixed text in
// place of a file name.
std::string command_line_error(const std::string& message) {
  return message + " in file '(command line arguments)'\n";
}

// Has no line end because command_line_error adds the rest of the line; kNoPackages below is a
// complete message and is compared as it is.
const char kEmptyName[] = "Empty package name in Requires or Conflicts";
const char kNoPackages[] = "Must specify package names on the command line\n";

// One failing entry is enough for status 1. --print-errors and --short-errors change what is said
// about the failure, not the status, so the silent cases and the reporting ones differ in the last
// column alone.
TEST(QueryExistence, StatusOfFoundMissingAndTooOldPackages) {
  expect_cases({
      // No output option and --exists: silent unless --print-errors.
      {{"alpha"}, {}, 0, "", ""},
      {{"alpha", "beta", "lib/foo.qx", "quarnix"}, {}, 0, "", ""},
      {{"nosuch"}, {}, 1, "", ""},
      {{"--print-errors", "nosuch"}, {}, 1, "", not_found("nosuch")},
      {{"--exists", "alpha", "beta"}, {}, 0, "", ""},
      {{"--exists", "alpha", "nosuch"}, {}, 1, "", ""},
      {{"--exists", "--print-errors", "alpha", "nosuch"}, {}, 1, "", not_found("nosuch")},
      {{"--exists", "--print-errors", "--short-errors", "nosuch"},
       {},
       1,
       "",
       short_not_found("nosuch")},
      // Every entry is tried, also after a failure.
      {{"--print-errors", "nosuch", "alpha >= 2", "other"},
       {},
       1,
       "",
       not_found("nosuch") + alpha_too_old("alpha >= 2") + not_found("other")},
      // --short-errors shortens only the not-found report.
      {{"--print-errors", "--short-errors", "alpha >= 2"}, {}, 1, "", alpha_too_old("alpha >= 2")},
  });
}

// The option becomes the constraint of the entries, so the report shows "alpha >= 2.0" although
// just "alpha" was typed. The case of 1.2 runs in both orders: alpha 1.5 passes and beta 1.0 fails
// either way, which shows that neither the first nor the last entry alone decides the result.
TEST(QueryExistence, VersionOptionsApplyToEveryEntry) {
  expect_cases({
      {{"--atleast-version=1.5", "alpha"}, {}, 0, "", ""},
      {{"--atleast-version=2.0", "alpha"}, {}, 1, "", ""},
      {{"--print-errors", "--atleast-version=2.0", "alpha"},
       {},
       1,
       "",
       alpha_too_old("alpha >= 2.0")},
      // Between the two versions: only the older package fails.
      {{"--print-errors", "--atleast-version=1.2", "alpha", "beta"},
       {},
       1,
       "",
       requested("beta >= 1.2", "Beta", "1.0")},
      {{"--print-errors", "--atleast-version=1.2", "beta", "alpha"},
       {},
       1,
       "",
       requested("beta >= 1.2", "Beta", "1.0")},
      {{"--print-errors", "--exact-version=1.0", "beta"}, {}, 0, "", ""},
      {{"--print-errors", "--exact-version=1.5", "beta", "alpha"},
       {},
       1,
       "",
       requested("beta = 1.5", "Beta", "1.0")},
      {{"--print-errors", "--max-version=1.2", "alpha", "beta"},
       {},
       1,
       "",
       alpha_too_old("alpha <= 1.2")},
      {{"--print-errors", "--max-version=1.5", "alpha", "beta"}, {}, 0, "", ""},
      {{"--exists", "--print-errors", "--atleast-version", "1.0", "alpha", "beta"}, {}, 0, "", ""},
      // The option replaces a constraint written on the command line.
      {{"--print-errors", "--atleast-version=1.0", "alpha >= 9"}, {}, 0, "", ""},
      {{"--print-errors", "--max-version=1.0", "alpha < 9"},
       {},
       1,
       "",
       alpha_too_old("alpha <= 1.0")},
      // A missing package under a version option.
      {{"--print-errors", "--atleast-version=1.0", "nosuch"}, {}, 1, "", not_found("nosuch")},
  });
}

// The arguments form one text before parsing, so "alpha", ">=", "1.6" as three arguments fails
// with the same message as the single "alpha >= 1.6". The message is put together from the parsed
// parts, which is why the three spaces in ">=   1.6" come out as one.
TEST(QueryExistence, ConstraintsOnTheCommandLine) {
  expect_cases({
      {{"--print-errors", "alpha >= 1.2"}, {}, 0, "", ""},
      {{"--print-errors", "alpha", ">=", "1.2"}, {}, 0, "", ""},
      {{"--print-errors", "alpha >= 1.6"}, {}, 1, "", alpha_too_old("alpha >= 1.6")},
      {{"--print-errors", "alpha", ">=", "1.6"}, {}, 1, "", alpha_too_old("alpha >= 1.6")},
      {{"--print-errors", "alpha", ">=   1.6"}, {}, 1, "", alpha_too_old("alpha >= 1.6")},
      {{"--print-errors", "alpha != 1.5, beta"}, {}, 1, "", alpha_too_old("alpha != 1.5")},
      {{"--print-errors", "beta = 1.0, alpha > 1.4", "plain < 4"}, {}, 0, "", ""},
      {{"--print-errors", "beta", "<", "1.0"}, {}, 1, "", requested("beta < 1.0", "Beta", "1.0")},
      // Arguments are joined by spaces and the ends are stripped.
      {{"--print-errors", " alpha ", "", " beta\t"}, {}, 0, "", ""},
  });
}

// A trailing comma is an error, while a leading or doubled one is skipped. The status is 1 in each
// of the failing cases, but the text follows the error policy: "alpha," alone stays silent, and
// --cflags reports it without --print-errors.
TEST(QueryExistence, SyntaxErrorsInThePackageList) {
  expect_cases({
      {{"--print-errors", "alpha,"}, {}, 1, "", command_line_error(kEmptyName)},
      {{"--print-errors", "alpha", ","}, {}, 1, "", command_line_error(kEmptyName)},
      {{"alpha,"}, {}, 1, "", ""},
      // The list is parsed before any package is looked up.
      {{"--print-errors", "nosuch", "beta ,"}, {}, 1, "", command_line_error(kEmptyName)},
      {{"--cflags", "alpha,"}, {}, 1, "", command_line_error(kEmptyName)},
      {{"--print-errors", "alpha", "=>", "1"},
       {},
       1,
       "",
       command_line_error("Unknown version comparison operator '=>' after package name 'alpha'")},
      {{"--print-errors", "alpha", ">="},
       {},
       1,
       "",
       command_line_error("Comparison operator but no version after package name 'alpha'")},
      // Fine: a leading comma, and doubled commas.
      {{"--print-errors", ", alpha,,beta"}, {}, 0, "", ""},
  });
}

// Versions are held back until the whole list has been checked, so "alpha nosuch" leaves standard
// output empty instead of printing 1.5 first. A package named twice gets two lines. The 0.28 is
// the version of the program itself, here and in QueryPrintProvides, so these cases have to follow
// a change of it.
TEST(QueryModversion, PrintsVersionsOnlyWhenAllAreFound) {
  expect_cases({
      {{"--modversion", "alpha"}, {}, 0, "1.5\n", ""},
      {{"--modversion", "alpha", "beta", "quarnix"}, {}, 0, "1.5\n1.0\n0.28\n", ""},
      {{"--modversion", "alpha", "alpha"}, {}, 0, "1.5\n1.5\n", ""},
      {{"--modversion", "lib/foo.qx"}, {}, 0, "4.2\n", ""},
      // The uninstalled variant is preferred.
      {{"--modversion", "epsilon"}, {}, 0, "1.1\n", ""},
      {{"--modversion", "epsilon"}, {"QUARNIX_DISABLE_UNINSTALLED="}, 0, "1.0\n", ""},
      // One missing: errors are printed by default, nothing on stdout.
      {{"--modversion", "alpha", "nosuch"}, {}, 1, "", not_found("nosuch")},
      {{"--modversion", "nosuch", "alpha"}, {}, 1, "", not_found("nosuch")},
      {{"--modversion", "--short-errors", "alpha", "nosuch"}, {}, 1, "", short_not_found("nosuch")},
      {{"--modversion", "--silence-errors", "alpha", "nosuch"}, {}, 1, "", ""},
      {{"--modversion", "alpha >= 2", "beta"}, {}, 1, "", alpha_too_old("alpha >= 2")},
  });
}

// A package named by its file has a key that starts with a slash when the name had a directory
// part, and the slashes are stripped for printing: lib/foo.qx and the absolute path both give
// "foo". The key "/" has nothing left after that, so its line is left out, without a blank line
// and with status 0.
TEST(QueryPrintProvides, KeyWithoutLeadingSlashesAndVersion) {
  const std::string foo_path = packages().root() + "/lib/foo.qx";
  expect_cases({
      {{"--print-provides", "alpha"}, {}, 0, "alpha = 1.5\n", ""},
      {{"--print-provides", "alpha", "beta"}, {}, 0, "alpha = 1.5\nbeta = 1.0\n", ""},
      {{"--print-provides", "alpha", "alpha"}, {}, 0, "alpha = 1.5\nalpha = 1.5\n", ""},
      {{"--print-provides", "lib/foo.qx"}, {}, 0, "foo = 4.2\n", ""},
      {{"--print-provides", foo_path}, {}, 0, "foo = 4.2\n", ""},
      {{"--print-provides", "epsilon"}, {}, 0, "epsilon-uninstalled = 1.1\n", ""},
      {{"--print-provides", "lib/.qx"}, {}, 0, "", ""},
      {{"--print-provides", "lib/.qx", "beta"}, {}, 0, "beta = 1.0\n", ""},
      {{"--print-provides", "quarnix"}, {}, 0, "quarnix = 0.28\n", ""},
      {{"--print-provides", "alpha", "nosuch"}, {}, 1, "", not_found("nosuch")},
  });
}

// A requirement is printed under the key of the package that met it, while its constraint is
// looked up by name. usesunin asks for "epsilon >= 1.0" and gets epsilon-uninstalled; the
// constraint is held under the name epsilon, so the line shows the key alone.
TEST(QueryPrintRequires, PublicAndPrivateRequirements) {
  expect_cases({
      // The name alone without a version, with its operator and version else.
      {{"--print-requires", "alpha"}, {}, 0, "beta\ngamma >= 2.0\n", ""},
      {{"--print-requires", "beta"}, {}, 0, "", ""},
      {{"--print-requires", "alpha", "usesunin"},
       {},
       0,
       "beta\ngamma >= 2.0\nepsilon-uninstalled\n",
       ""},
      // Only the private ones that are not public too.
      {{"--print-requires", "--print-requires-private", "alpha"},
       {},
       0,
       "beta\ngamma >= 2.0\ndelta\n",
       ""},
      {{"--print-requires-private", "--print-requires", "alpha"},
       {},
       0,
       "beta\ngamma >= 2.0\ndelta\n",
       ""},
      // Alone, the public requirements are not read, so nothing is skipped.
      {{"--print-requires-private", "alpha"}, {}, 0, "delta\n", ""},
      {{"--print-requires-private", "priv"}, {}, 0, "beta\ndelta >= 0.5\n", ""},
      // priv requires beta >= 0.1 publicly and beta privately: with both
      // read, the private entry is the one found under the name.
      {{"--print-requires", "priv"}, {}, 0, "beta >= 0.1\n", ""},
      {{"--print-requires", "--print-requires-private", "priv"}, {}, 0, "beta\ndelta >= 0.5\n", ""},
      {{"--print-requires", "alpha", "nosuch"}, {}, 1, "", not_found("nosuch")},
  });
}

// The names a package file defines, in the order a GLib hash table filled in
// the same order yields them.
std::string names_in_table_order(const std::vector<std::string>& names) {
  // A real table is filled instead of writing the order out, so the expectation follows the hash
  // function. Callers pass the names in the order of the file, since insertion order can affect
  // the result; the values play no part and are left empty.
  StringTable table;
  for (const std::string& name : names) table.insert(name, "");
  std::string lines;
  table.for_each([&](const char* name, const char*) { lines += std::string(name) + "\n"; });
  return lines;
}

// The empty line goes between packages, also around one that has no variables: "alpha plain beta"
// gives the names of alpha, two line ends in a row for the empty plain, then those of beta. plain
// alone prints nothing.
TEST(QueryPrintVariables, NamesOfEachPackageSeparatedByAnEmptyLine) {
  const std::string alpha = names_in_table_order({"prefix", "libdir", "includedir"});
  const std::string beta = "prefix\n";
  expect_cases({
      {{"--print-variables", "alpha"}, {}, 0, alpha, ""},
      {{"--print-variables", "alpha", "beta"}, {}, 0, alpha + "\n" + beta, ""},
      {{"--print-variables", "beta", "alpha"}, {}, 0, beta + "\n" + alpha, ""},
      {{"--print-variables", "alpha", "plain", "beta"}, {}, 0, alpha + "\n\n" + beta, ""},
      {{"--print-variables", "plain"}, {}, 0, "", ""},
      // Neither the globals nor a --define-variable appear.
      {{"--define-variable=extra=1", "--print-variables", "beta"}, {}, 0, beta, ""},
      {{"--print-variables", "quarnix"}, {}, 0, "qx_path\n", ""},
      {{"--print-variables", "alpha", "nosuch"}, {}, 1, "", not_found("nosuch")},
  });
}

// A variable that no package has is not an error: the result is an empty line with status 0. With
// plain, beta and gamma, just beta has a prefix, so the line is "/opt/beta" with no space on
// either side. For lib/foo.qx, qxfiledir is "lib", the directory as it was written, not an
// absolute path.
TEST(QueryVariable, ValuesJoinedOverThePackages) {
  expect_cases({
      {{"--variable=prefix", "alpha"}, {}, 0, "/opt/alpha\n", ""},
      {{"--variable", "libdir", "alpha"}, {}, 0, "/opt/alpha/lib\n", ""},
      {{"--variable=prefix", "alpha", "beta"}, {}, 0, "/opt/alpha /opt/beta\n", ""},
      {{"--variable=prefix", "alpha", "alpha"}, {}, 0, "/opt/alpha /opt/alpha\n", ""},
      // Packages without the variable add nothing, not even a space.
      {{"--variable=prefix", "plain", "beta", "gamma"}, {}, 0, "/opt/beta\n", ""},
      {{"--variable=nosuchvar", "alpha"}, {}, 0, "\n", ""},
      {{"--variable=qxfiledir", "alpha"}, {}, 0, packages().second() + "\n", ""},
      {{"--variable=qxfiledir", "beta", "plain"},
       {},
       0,
       packages().first() + " " + packages().second() + "\n",
       ""},
      {{"--variable=qxfiledir", "lib/foo.qx"}, {}, 0, "lib\n", ""},
      {{"--variable=qx_path", "quarnix"}, {}, 0, QUARNIX_DEFAULT_PATH "\n", ""},
      // Globals are seen from every package, before its own variables.
      {{"--variable=qx_sysrootdir", "plain", "beta"}, {}, 0, "/ /\n", ""},
      {{"--define-variable=prefix=/x", "--variable=prefix", "alpha", "beta"}, {}, 0, "/x /x\n", ""},
      {{"--variable=prefix", "alpha", "nosuch"}, {}, 1, "", not_found("nosuch")},
  });
}

// How this comes about: the other flags of alpha, then -DDELTA from its private requirement, then
// the -I flags with first/ ahead of second/. A space follows each flag, the last one too; the
// cases add the line end.
const char kAlphaCflags[] = "-DALPHA -pthread -DDELTA -I/opt/beta/include -I/opt/alpha/include ";
// -ldelta and -lm are absent because this is the result without --static: delta is a private
// requirement and -lm comes from Libs.private.
const char kAlphaLibs[] =
    "-L/opt/beta/lib -L/opt/alpha/lib -lalpha -pthread -lbeta -lgamma -Wl,--as-needed ";

// The narrower options split the full output without changing the order inside a part: the two
// --cflags-only results hold the same flags as --cflags. -pthread counts as "other" on both the
// compiler and the linker side. With --static, -lm follows the Libs of alpha itself, and the
// private requirement delta comes ahead of the public ones, hence "-lm -ldelta -lz -lbeta".
TEST(QueryFlags, EachFlagsOption) {
  expect_cases({
      // Other compiler flags first in dependency order, then -I flags in
      // search-path order; Requires.private counts for compiler flags.
      {{"--cflags", "alpha"}, {}, 0, std::string(kAlphaCflags) + "\n", ""},
      {{"--cflags-only-I", "alpha"}, {}, 0, "-I/opt/beta/include -I/opt/alpha/include \n", ""},
      {{"--cflags-only-other", "alpha"}, {}, 0, "-DALPHA -pthread -DDELTA \n", ""},
      // Linker flags: -L flags first; without --static neither Libs.private
      // nor the private requirements.
      {{"--libs", "alpha"}, {}, 0, std::string(kAlphaLibs) + "\n", ""},
      {{"--libs-only-L", "alpha"}, {}, 0, "-L/opt/beta/lib -L/opt/alpha/lib \n", ""},
      {{"--libs-only-l", "alpha"}, {}, 0, "-lalpha -lbeta -lgamma \n", ""},
      {{"--libs-only-other", "alpha"}, {}, 0, "-pthread -Wl,--as-needed \n", ""},
      {{"--libs-only-l", "--libs-only-other", "alpha"},
       {},
       0,
       "-lalpha -pthread -lbeta -lgamma -Wl,--as-needed \n",
       ""},
      // Compiler flags read Requires.private, but the linker flags still
      // leave the private requirements out without --static.
      {{"--cflags", "--libs", "alpha"}, {}, 0, std::string(kAlphaCflags) + kAlphaLibs + "\n", ""},
      {{"--libs", "--static", "alpha"},
       {},
       0,
       "-L/opt/delta/lib -L/opt/beta/lib -L/opt/alpha/lib -L/opt/alpha/private "
       "-lalpha -pthread -lm -ldelta -lz -lbeta -lgamma -Wl,--as-needed \n",
       ""},
      {{"--static", "--cflags", "alpha"}, {}, 0, std::string(kAlphaCflags) + "\n", ""},
      {{"--static", "--libs-only-l", "delta"}, {}, 0, "-ldelta -lz \n", ""},
      {{"--libs-only-l", "delta"}, {}, 0, "-ldelta \n", ""},
  });
}

// No flags is a success: the line is empty and the status 0. Asking for "beta alpha" gives the
// same line as alpha alone, with -lbeta after -lalpha, because a package is placed after those
// that require it and not by its position on the command line. The -I of lib/foo.qx comes before
// that of beta although lib is not in the search path. The sysroot is put in front of the
// directory, so /opt/beta/include becomes /sr/opt/beta/include.
TEST(QueryFlags, EmptyRepeatedAndSystemPackages) {
  expect_cases({
      {{"--cflags", "gamma"}, {}, 0, "\n", ""},
      {{"--cflags", "plain", "gamma"}, {}, 0, "\n", ""},
      {{"--libs", "plain"}, {}, 0, "\n", ""},
      {{"--libs", "quarnix"}, {}, 0, "\n", ""},
      // A package requested twice gives its flags once.
      {{"--cflags", "alpha", "alpha"}, {}, 0, std::string(kAlphaCflags) + "\n", ""},
      {{"--libs", "beta", "alpha"}, {}, 0, std::string(kAlphaLibs) + "\n", ""},
      // System directories are dropped.
      {{"--cflags", "sys"}, {}, 0, "-DSYS -I/opt/sys/include \n", ""},
      {{"--libs", "sys"}, {}, 0, "-L/opt/sys/lib -lsys \n", ""},
      {{"--cflags", "lib/foo.qx", "beta"}, {}, 0, "-I/opt/foo/include -I/opt/beta/include \n", ""},
      {{"--cflags", "epsilon"}, {}, 0, "-I/build/epsilon \n", ""},
      {{"--cflags-only-I", "alpha"},
       {"QUARNIX_SYSROOT_DIR=/sr"},
       0,
       "-I/sr/opt/beta/include -I/sr/opt/alpha/include \n",
       ""},
      {{"--cflags", "alpha", "nosuch"}, {}, 1, "", not_found("nosuch")},
      {{"--libs", "--silence-errors", "alpha", "nosuch"}, {}, 1, "", ""},
  });
}

// Status 1 has two meanings here: no requested package is an uninstalled one, which is silent, or
// a package is missing, which is reported. One uninstalled package among several is enough for
// status 0, as in "alpha epsilon".
TEST(QueryUninstalled, StatusOnlyWhetherAnUninstalledPackageIsUsed) {
  expect_cases({
      {{"--uninstalled", "epsilon"}, {}, 0, "", ""},
      {{"--uninstalled", "alpha", "epsilon"}, {}, 0, "", ""},
      {{"--uninstalled", "epsilon-uninstalled"}, {}, 0, "", ""},
      {{"--uninstalled", "alpha"}, {}, 1, "", ""},
      {{"--uninstalled", "alpha", "beta"}, {}, 1, "", ""},
      {{"--uninstalled", "epsilon"}, {"QUARNIX_DISABLE_UNINSTALLED="}, 1, "", ""},
      // Requires is not read under --uninstalled: only the requested
      // packages count.
      {{"--uninstalled", "usesunin"}, {}, 1, "", ""},
      {{"--uninstalled", "epsilon", "nosuch"}, {}, 1, "", not_found("nosuch")},
  });
}

// The message is a direct one, outside the error policy: --silence-errors does not mute it and
// --errors-to-stdout does not move it. Arguments that are empty or hold just blanks come to the
// same as no arguments, because the joined text is stripped first.
TEST(QueryPackageList, NoPackageNamesIsAnErrorWhateverThePolicy) {
  expect_cases({
      {{}, {}, 1, "", kNoPackages},
      {{""}, {}, 1, "", kNoPackages},
      {{" ", "\t"}, {}, 1, "", kNoPackages},
      {{"--exists"}, {}, 1, "", kNoPackages},
      {{"--exists", "--silence-errors"}, {}, 1, "", kNoPackages},
      {{"--atleast-version=1"}, {}, 1, "", kNoPackages},
      {{"--cflags"}, {}, 1, "", kNoPackages},
      {{"--libs", "--silence-errors"}, {}, 1, "", kNoPackages},
      {{"--modversion"}, {}, 1, "", kNoPackages},
      {{"--print-variables"}, {}, 1, "", kNoPackages},
      {{"--variable=prefix"}, {}, 1, "", kNoPackages},
      {{"--uninstalled"}, {}, 1, "", kNoPackages},
      {{"--print-provides", "--errors-to-stdout"}, {}, 1, "", kNoPackages},
  });
}

// A --list-all line: the key, padded to one column after the longest stem.
std::string listing(const std::string& key, const std::string& name,
                    const std::string& description) {
  // epsilon-uninstalled has 19 characters, so the names start after 20 and "alpha" is followed by
  // 15 spaces. A fixture with a longer stem has to be named here instead: the padding below is an
  // unsigned difference and would wrap for a key longer than the width.
  const std::size_t width = std::string("epsilon-uninstalled").size() + 1;
  return key + std::string(width - key.size(), ' ') + name + " - " + description + "\n";
}

// Even "alpha,", a syntax error in the other modes, and the missing nosuch leave status 0 and an
// empty standard error, since the package list is not parsed.
TEST(QueryListAll, PackageArgumentsAreNotLookedAt) {
  const std::string uninstalled =
      listing("epsilon-uninstalled", "Epsilon", "Epsilon in its build tree");
  // The uninstalled line is there twice: the entry for epsilon.qx resolves to the uninstalled
  // variant and prints the same key, name and description as the entry of the variant itself.
  const std::string all = listing("alpha", "Alpha", "The alpha library") +
                          listing("beta", "Beta", "The beta library") +
                          listing("delta", "Delta", "A private helper") + uninstalled +
                          uninstalled + listing("gamma", "Gamma", "A library without headers") +
                          listing("plain", "Plain", "Nothing but metadata") +
                          listing("priv", "Priv", "Required both ways") +
                          listing("sys", "Sys", "Flags in system directories") +
                          listing("usesunin", "UsesUnin", "Requires an uninstalled package");
  // The order of the lines follows a hash table.
  for (const Args& args : std::vector<Args>{{"--list-all"},
                                            {"--list-all", "nosuch"},
                                            {"nosuch", "--list-all", "alpha,"},
                                            {"--list-all", "alpha >= 9"}}) {
    SCOPED_TRACE(run_description(args, {}));
    RunResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(sorted_lines(result.out), sorted_lines(all));
    EXPECT_EQ(result.err, "");
  }
}

// The expected text grows from run to run and is compared whole each time, so a run that emptied
// the log or wrote a line twice would be caught.
TEST(QueryLog, OneLinePerRequestAppendedAcrossRuns) {
  // A directory of its own, so that the log starts out missing and the shared tree stays as it
  // was.
  TempDir log_dir;
  const std::string log = log_dir / "requests.log";
  const Env env = {"QUARNIX_LOG=" + log};

  RunResult versions = run({"--atleast-version=1.2", "alpha", "beta"}, env);
  EXPECT_EQ(versions.status, 1);
  EXPECT_EQ(versions.out, "");
  EXPECT_EQ(versions.err, "");
  // Both lines carry the constraint set by the option, although the arguments were bare names, and
  // beta is logged although it fails the check.
  std::string expected = "alpha >= 1.2\nbeta >= 1.2\n";
  EXPECT_EQ(read_file(log), expected);

  // The request is logged, not the version found.
  RunResult mixed = run({"alpha", "nosuch", "beta = 1.0", "plain > 9"}, env);
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.err, "");
  // "(any) (null)" stands for a request without operator and version. NOT-FOUND marks a missing
  // package alone: plain 3.0 fails "> 9" but is logged like a request that was met.
  expected += "alpha (any) (null)\nnosuch NOT-FOUND\nbeta = 1.0\nplain > 9\n";
  EXPECT_EQ(read_file(log), expected);

  RunResult printed = run({"--modversion", "--short-errors", "epsilon", "lib/foo.qx"}, env);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, "1.1\n4.2\n");
  // The name logged is the one asked for, epsilon, although the printed 1.1 comes from
  // epsilon-uninstalled.
  expected += "epsilon (any) (null)\nlib/foo.qx (any) (null)\n";
  EXPECT_EQ(read_file(log), expected);
}

// A log that cannot be opened ends the run with status 1 before any result is printed. The message
// goes to standard error even with --errors-to-stdout, and also where errors are otherwise off, as
// for the bare "alpha". QUARNIX_LOG set to nothing still counts as set and fails to open.
TEST(QueryLog, UnopenableLogFile) {
  // The directory is never made, so the file cannot be created in it either.
  const std::string missing_dir = packages().root() + "/no-such-dir/requests.log";
  const std::string message = "Cannot open log file: " + missing_dir + "\n";
  const Env env = {"QUARNIX_LOG=" + missing_dir};
  expect_cases({
      {{"alpha"}, env, 1, "", message},
      {{"--cflags", "alpha"}, env, 1, "", message},
      {{"--errors-to-stdout", "--modversion", "alpha"}, env, 1, "", message},
      // Opened before the package list is checked.
      {{"--exists"}, env, 1, "", message},
      {{"--modversion", "alpha"}, {"QUARNIX_LOG="}, 1, "", "Cannot open log file: \n"},
  });
  // --list-all ends before the log is opened.
  RunResult list = run({"--list-all"}, env);
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.err, "");
}

// The option changes where errors go, not whether they are printed or what the status is: with
// --exists alone a missing package stays silent, and the message for an empty package list remains
// on standard error.
TEST(QueryErrorsToStdout, ErrorsMoveToStdoutDirectMessagesStay) {
  expect_cases({
      {{"--errors-to-stdout", "--modversion", "alpha", "nosuch"}, {}, 1, not_found("nosuch"), ""},
      {{"--errors-to-stdout", "--print-errors", "nosuch"}, {}, 1, not_found("nosuch"), ""},
      {{"--errors-to-stdout", "--print-errors", "--atleast-version=2", "beta", "alpha"},
       {},
       1,
       requested("beta >= 2", "Beta", "1.0") + alpha_too_old("alpha >= 2"),
       ""},
      {{"--errors-to-stdout", "--cflags", "alpha,"}, {}, 1, command_line_error(kEmptyName), ""},
      // Errors stay off with --exists alone.
      {{"--errors-to-stdout", "--exists", "nosuch"}, {}, 1, "", ""},
      {{"--errors-to-stdout", "--cflags"}, {}, 1, "", kNoPackages},
      {{"--errors-to-stdout", "--cflags", "alpha"}, {}, 0, std::string(kAlphaCflags) + "\n", ""},
  });
}

// With both options the debug lines share standard output with the result. The test fixes the end
// of that text and the order of two steps, and leaves the lines between them open.
TEST(QueryErrorsToStdout, DebugLinesPrecedeTheOutput) {
  RunResult result = run({"--errors-to-stdout", "--debug", "--cflags", "sys"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::string removed = "Removing -I/usr/include from cflags for sys\n";
  const std::string tail =
      "adding CFLAGS_I string \"-I/opt/sys/include \"\n"
      "returning flags string \"-DSYS -I/opt/sys/include \"\n"
      "-DSYS -I/opt/sys/include \n";
  // An ASSERT because the subtraction below is unsigned: with a shorter output the start would
  // wrap and substr would throw.
  ASSERT_GE(result.out.size(), tail.size());
  const std::size_t tail_start = result.out.size() - tail.size();
  EXPECT_EQ(result.out.substr(tail_start), tail);
  // The system flag is dropped while sys is loaded, before any flag is
  // assembled.
  EXPECT_LT(result.out.find(removed), result.out.find(" pre-remove: sys"));
}

}  // namespace
