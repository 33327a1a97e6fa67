// The start-up of the command line: --version and --atleast-quarnix-version,
// the output options and their conflicts, --define-variable, the environment,
// the error-printing policy, command-line errors and --help.
//
// A run that gets past start-up goes on to resolve packages. To look at
// start-up alone, most runs end with --atleast-quarnix-version=0: it is not an
// output option, and it ends the run with status 0 and no output right after
// the error-printing policy has been traced.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "build_config.h"
#include "cli_runner.h"
#include "platform.h"

namespace {

// Runs quarnix once per table row and compares exit status, standard output and standard error
// with exact expected text. Small builders each produce one kind of message, and the tests join
// them in the order in which start-up emits them: the environment trace first, then messages from
// option parsing, then the error-printing policy. expect_runs hands rows to expect_run, which goes
// through run. Because whole streams are compared, a changed word or a swapped step in start-up
// shows up in many rows at once, and the builders are the place to change shared wording.
const char kEndOfStartUp[] = "--atleast-quarnix-version=0";

// Both streams are compared in full, so an empty string demands that nothing at all was written
// there.
struct Expected {
  int status;
  std::string out;
  std::string err;
};

// Each run gets a new TempDir, so no run sees files left by another. The directory lives until
// run_quarnix has returned its result.
RunResult run(Args args, const Env& env = {}) {
  TempDir dir;
  return run_quarnix(args, env, dir.path());
}

// args with kEndOfStartUp appended.
Args ended(Args args) {
  // args is a copy, so a caller can pass a list it goes on using.
  args.push_back(kEndOfStartUp);
  return args;
}

// The checks are EXPECT and not ASSERT, so one run reports all its differences and the loops
// calling this go on to their next row. SCOPED_TRACE adds the arguments and environment to a
// failure, which is otherwise hard to place in a table.
void expect_run(const Args& args, const Env& env, const Expected& expected) {
  SCOPED_TRACE(run_description(args, env));
  RunResult result = run(args, env);
  EXPECT_EQ(result.status, expected.status);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
}

// The message names the option without its argument: a refused "--variable b" is reported as
// "--variable".
std::string ignoring(const std::string& option) {
  return "Ignoring incompatible output option \"" + option + "\"\n";
}

// This line comes before the policy text. The policy text is followed by kEnabled or kDisabled,
// which is the final decision and can differ from what the printed flag suggests: with
// QUARNIX_DEBUG_SPEW set, --silence-errors on an output option shows value 1 and is still followed
// by kEnabled.
const char kNoOutputOption[] = "no output option set, defaulting to --exists\n";
const char kEnabled[] = "Error printing enabled\n";
const char kDisabled[] = "Error printing disabled\n";

// Used when --exists or a version check was recorded, and also when no output option was, in which
// case kNoOutputOption goes in front. print_errors is the flag's value after parsing, 0 or 1.
std::string exists_policy(int print_errors) {
  return "Error printing disabled by default due to use of output options --exists, "
         "--atleast/exact/max-version or no output option at all. Value of --print-errors: " +
         std::to_string(print_errors) + "\n";
}

// The counterpart for runs with any other output option. It reports the silence flag, so here 0
// goes with printing and 1 with silence, the reverse of exists_policy.
std::string output_policy(int silence_errors) {
  return "Error printing enabled by default due to use of output options besides --exists or "
         "--atleast/exact/max-version. Value of --silence-errors: " +
         std::to_string(silence_errors) + "\n";
}

// The trace of a run without output options, as --debug shows it.
std::string default_exists_trace() {
  // The std::string in the middle makes the chain work, as two character arrays cannot be joined
  // with +.
  return kNoOutputOption + exists_policy(0) + kDisabled;
}

// The wording says QUARNIX_PATH for directories from QUARNIX_LIBDIR and the built-in path too. An
// empty directory name shows as ''.
std::string adding(const std::string& dir) {
  return "Adding directory '" + dir + "' from QUARNIX_PATH\n";
}

// The start-up globals and --define-variable share this wording, because both add to the same set
// of global definitions; SecondDefinitionOfANameEndsTheRun relies on that.
std::string definition(const std::string& name, const std::string& value) {
  return "Global variable definition '" + name + "' = '" + value + "'\n";
}

// What QUARNIX_DEBUG_SPEW traces before the command line is parsed, with
// the given search directories and start-up globals.
std::string environment_trace(const std::vector<std::string>& dirs,
                              const std::string& sysroot = "/",
                              const std::string& top_builddir = "$(top_builddir)",
                              bool disable_uninstalled = false) {
  // The order is fixed: the spew notice, the directories in search order, sysroot before
  // top_builddir, and the uninstalled notice last. The default arguments are the values used when
  // the matching variables are unset.
  std::string trace = "QUARNIX_DEBUG_SPEW variable enabling debug spew\n";
  for (const std::string& dir : dirs) trace += adding(dir);
  trace += definition("qx_sysrootdir", sysroot) + definition("qx_top_builddir", top_builddir);
  if (disable_uninstalled) trace += "disabling auto-preference for uninstalled packages\n";
  return trace;
}

// The built-in search path of this build, one directory each.
const std::vector<std::string> kDefaultDirs = split_fields(QUARNIX_DEFAULT_PATH, ":");

// Directories from QUARNIX_PATH are searched ahead of the built-in ones, so {"/a", "/b"} becomes
// /a, /b and then kDefaultDirs.
std::vector<std::string> then_default_dirs(std::vector<std::string> dirs) {
  dirs.insert(dirs.end(), kDefaultDirs.begin(), kDefaultDirs.end());
  return dirs;
}

struct RunCase {
  Args args;
  Env env;
  Expected expected;
};

void expect_runs(const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) expect_run(c.args, c.env, c.expected);
}

// --version wins over a failing --atleast-quarnix-version in either order, and neither looks up
// the packages named on the command line. The number 0.28 is written out here and in later tests,
// so a new version number means changing those rows.
TEST(OwnVersion, VersionAndAtleastQuarnixVersionEndTheRun) {
  // The rows on either side of 0.28 pin down the comparison. Parts are compared as numbers, so 0.3
  // is older (3 < 28) and 00.028 is equal. Anything left over after an equal start makes a version
  // newer, so 0.28.0 and 0.28a are both refused with status 1. An empty requirement is met.
  expect_runs({
      {{"--version"}, {}, {0, "0.28\n", ""}},
      {{"--version", "foo", "bar >= 2"}, {}, {0, "0.28\n", ""}},
      {{"no-such-package", "--version"}, {}, {0, "0.28\n", ""}},
      {{"--version", "--atleast-quarnix-version", "9"}, {}, {0, "0.28\n", ""}},
      {{"--atleast-quarnix-version", "9", "--version"}, {}, {0, "0.28\n", ""}},
      {{"--static", "--short-errors", "--version"}, {}, {0, "0.28\n", ""}},
      {{"--atleast-quarnix-version", "0.28"}, {}, {0, "", ""}},
      {{"--atleast-quarnix-version", "0.29"}, {}, {1, "", ""}},
      {{"--atleast-quarnix-version=0.28.0"}, {}, {1, "", ""}},
      {{"--atleast-quarnix-version=0.28a"}, {}, {1, "", ""}},
      {{"--atleast-quarnix-version=1"}, {}, {1, "", ""}},
      {{"--atleast-quarnix-version=0.27.9"}, {}, {0, "", ""}},
      {{"--atleast-quarnix-version=0.3"}, {}, {0, "", ""}},
      {{"--atleast-quarnix-version=00.028"}, {}, {0, "", ""}},
      {{"--atleast-quarnix-version="}, {}, {0, "", ""}},
      {{"--atleast-quarnix-version", "9", "no-such-package"}, {}, {1, "", ""}},
      {{"--atleast-quarnix-version", "0.1", "no-such-package"}, {}, {0, "", ""}},
  });
}

// Every output option, with an argument where it needs one.
const std::vector<Args> kOutputOptions = {
    {"--version"},
    {"--modversion"},
    {"--libs"},
    {"--libs-only-l"},
    {"--libs-only-other"},
    {"--libs-only-L"},
    {"--cflags"},
    {"--cflags-only-I"},
    {"--cflags-only-other"},
    {"--variable", "name"},
    {"--exists"},
    {"--print-variables"},
    {"--uninstalled"},
    {"--atleast-version", "1"},
    {"--exact-version", "1"},
    {"--max-version", "1"},
    {"--list-all"},
    {"--print-provides"},
    {"--print-requires"},
    {"--print-requires-private"},
};

// --version is itself in the list, so a repeated --version is refused as well. The refusal is just
// a message: the version is still printed and the status stays 0.
TEST(OutputOptions, NothingIsAcceptedAfterVersion) {
  for (const Args& option : kOutputOptions) {
    Args args = {"--version"};
    args.insert(args.end(), option.begin(), option.end());
    expect_run(args, {}, {0, "0.28\n", ignoring(option[0])});
  }
}

TEST(OutputOptions, VersionIsIgnoredAfterAnyOtherOutputOption) {
  for (const Args& option : kOutputOptions) {
    // A first --version would be accepted and print the version, which the empty output expected
    // below rules out.
    if (option[0] == "--version") continue;
    Args args = option;
    args.push_back("--version");
    // The empty standard output shows that a refused --version has no effect. Without the ending
    // option these runs would go on to look for packages.
    expect_run(ended(args), {}, {0, "", ignoring("--version")});
  }
}

// The policy trace tells whether --exists (or a version option, which
// implies it) was recorded.
TEST(OutputOptions, AcceptedAndIgnoredCombinations) {
  // messages holds the refusals in command-line order. exists_recorded picks the policy text,
  // which tells whether the first option or the refused one took effect.
  struct Case {
    Args args;
    std::string messages;
    bool exists_recorded;
  };
  // The first option decides what may follow. The --libs and --cflags families mix and repeat
  // freely, and --print-requires mixes with --print-requires-private. --exists accepts one version
  // check after it, but a version check does not accept --exists. Other pairs here are refused. A
  // repeated --print-requires is refused on its own, yet accepted once --print-requires-private
  // has come between.
  const std::vector<Case> cases = {
      {{"--libs", "--cflags"}, "", false},
      {{"--libs", "--libs"}, "", false},
      {{"--cflags-only-I", "--libs-only-L", "--libs-only-l", "--libs-only-other",
        "--cflags-only-other", "--cflags", "--libs"},
       "",
       false},
      {{"--print-requires", "--print-requires-private"}, "", false},
      {{"--print-requires-private", "--print-requires"}, "", false},
      {{"--exists", "--atleast-version", "1"}, "", true},
      {{"--exists", "--exact-version", "1"}, "", true},
      {{"--exists", "--max-version", "1"}, "", true},
      {{"--atleast-version", "1"}, "", true},
      {{"--atleast-version", "1", "--exists"}, ignoring("--exists"), true},
      {{"--exists", "--atleast-version", "1", "--max-version", "2"},
       ignoring("--max-version"),
       true},
      {{"--max-version", "2", "--exact-version", "1"}, ignoring("--exact-version"), true},
      {{"--exists", "--exists"}, ignoring("--exists"), true},
      {{"--print-requires", "--print-requires"}, ignoring("--print-requires"), false},
      {{"--print-requires", "--print-requires-private", "--print-requires"}, "", false},
      {{"--modversion", "--libs"}, ignoring("--libs"), false},
      {{"--modversion", "--modversion"}, ignoring("--modversion"), false},
      {{"--libs", "--exists"}, ignoring("--exists"), false},
      {{"--libs", "--atleast-version", "1"}, ignoring("--atleast-version"), false},
      {{"--libs", "--print-requires"}, ignoring("--print-requires"), false},
      {{"--print-requires", "--libs"}, ignoring("--libs"), false},
      {{"--exists", "--libs"}, ignoring("--libs"), true},
      {{"--exists", "--print-requires"}, ignoring("--print-requires"), true},
      {{"--variable", "a", "--variable", "b"}, ignoring("--variable"), false},
      {{"--list-all", "--print-provides", "--cflags"},
       ignoring("--print-provides") + ignoring("--cflags"),
       false},
  };
  for (const Case& c : cases) {
    Args args = {"--debug"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // For "--libs --exists" the flag is false, so output_policy is expected: the refused --exists
    // must not switch the run to the quiet default. Refusals are issued during parsing and the
    // policy after it, hence the order when they are joined.
    std::string policy =
        c.exists_recorded ? exists_policy(0) + kDisabled : output_policy(0) + kEnabled;
    expect_run(ended(args), {}, {0, "", c.messages + policy});
  }
}

// The refusal goes to standard error even when the policy trace has moved to standard output, and
// --silence-errors does not hold it back.
TEST(OutputOptions, IncompatibleMessageIgnoresErrorSettings) {
  expect_runs({
      {ended({"--errors-to-stdout", "--debug", "--modversion", "--libs"}),
       {},
       {0, output_policy(0) + kEnabled, ignoring("--libs")}},
      {ended({"--silence-errors", "--exists", "--libs"}), {}, {0, "", ignoring("--libs")}},
  });
}

// The switch takes effect at the point where it is met, so the position of --errors-to-stdout
// among the arguments matters. Once on standard output, the trace comes ahead of the version
// number.
TEST(ErrorsToStdout, DiagnosticsGoToStandardOutputInOrder) {
  expect_runs({
      {{"--errors-to-stdout", "--debug", "--version"},
       {},
       {0, output_policy(0) + kEnabled + "0.28\n", ""}},
      {ended({"--errors-to-stdout", "--debug", "--define-variable", "a=b", "--libs", "--version"}),
       {},
       {0, definition("a", "b") + output_policy(0) + kEnabled, ignoring("--version")}},
      // A definition traced before --errors-to-stdout is met still goes to
      // standard error.
      {ended({"--debug", "--define-variable", "a=b", "--errors-to-stdout"}),
       {},
       {0, default_exists_trace(), definition("a", "b")}},
      // The environment is read before the command line.
      {{"--errors-to-stdout", "--version"},
       {"QUARNIX_DEBUG_SPEW=1"},
       {0, output_policy(0) + kEnabled + "0.28\n", environment_trace(kDefaultDirs)}},
  });
}

TEST(DefineVariable, SplitsNameAndValue) {
  struct Case {
    std::string argument;
    std::string name;
    std::string value;
  };
  // White space before the name is skipped, the name runs to the first "=" or blank, and the whole
  // run of "=" and blanks after it is dropped. " NAME == VALUE" thus gives NAME and VALUE. The
  // rest is kept as it stands, so "NAME=a=b" keeps its second "=" and trailing blanks survive. A
  // tab ends neither the name nor the separator, and an empty name is accepted.
  const std::vector<Case> cases = {
      {"NAME=VALUE", "NAME", "VALUE"},
      {"NAME = VALUE", "NAME", "VALUE"},
      {" NAME == VALUE", "NAME", "VALUE"},
      {"=VALUE", "", "VALUE"},
      {"NAME VALUE", "NAME", "VALUE"},
      {"NAME=a=b", "NAME", "a=b"},
      {"NAME=inner  and trailing ", "NAME", "inner  and trailing "},
      {"\t\n NAME=VALUE", "NAME", "VALUE"},  // any white space before the name
      {"NAME=\tVALUE", "NAME", "\tVALUE"},   // but only "=" and blank after it
      {"NA\tME=VALUE", "NA\tME", "VALUE"},
      {"prefix=/opt/x y", "prefix", "/opt/x y"},
  };
  for (const Case& c : cases) {
    // The definition comes before the policy because it is made while the options are being
    // parsed.
    expect_run(ended({"--debug", "--define-variable", c.argument}), {},
               {0, "", definition(c.name, c.value) + default_exists_trace()});
  }
}

// In the second row a=1 is defined before --debug is met and leaves no trace. In the last row the
// variable is set but empty, which is enough to turn tracing on before parsing, so no --debug is
// needed.
TEST(DefineVariable, DefinitionsAreTracedOnlyAfterDebugIsMet) {
  expect_runs({
      {ended({"--debug", "--define-variable=a=1", "--define-variable=b=2"}),
       {},
       {0, "", definition("a", "1") + definition("b", "2") + default_exists_trace()}},
      {ended({"--define-variable=a=1", "--debug", "--define-variable=b=2"}),
       {},
       {0, "", definition("b", "2") + default_exists_trace()}},
      {ended({"--define-variable=a=1"}),
       {"QUARNIX_DEBUG_SPEW="},
       {0, "",
        environment_trace(kDefaultDirs) + definition("a", "1") + kNoOutputOption +
            exists_policy(1) + kEnabled}},
  });
}

TEST(DefineVariable, ArgumentWithoutValueEndsTheRun) {
  const std::string message = "--define-variable argument does not have a value for the variable\n";
  // In each of these nothing is left once the name and the separators have been taken off: "NAME =
  // " loses NAME and then " = ". White space alone is therefore no value.
  for (const char* argument : {"NAME", "NAME=", "NAME==", "NAME = ", " NAME", "", "=", " = "}) {
    // --version comes last to show that the run stops at the bad definition: the version is not
    // printed and the status is 1.
    expect_run({"--debug", "--define-variable", argument, "--version"}, {}, {1, "", message});
  }
  // The message does not depend on the error settings.
  expect_run({"--errors-to-stdout", "--silence-errors", "--define-variable=NAME"}, {},
             {1, "", message});
}

// Start-up has already defined qx_sysrootdir and qx_top_builddir by the time options are parsed,
// so a single --define-variable for either counts as the second. Giving the same value again, as
// with A=1 twice, is refused too.
TEST(DefineVariable, SecondDefinitionOfANameEndsTheRun) {
  auto twice = [](const std::string& name) {
    return "Variable '" + name + "' defined twice globally\n";
  };
  // The status is 1 in all rows, but the message appears only if error printing is already on when
  // the duplicate is met. --print-errors after the definition is too late, while --silence-errors
  // after --print-errors does not take it back. QUARNIX_DEBUG_SPEW turns printing on before any
  // option is read.
  expect_runs({
      {{"--define-variable", "qx_sysrootdir=/x", "--version"}, {}, {1, "", ""}},
      {{"--define-variable", "qx_top_builddir=/x", "--version"}, {}, {1, "", ""}},
      {{"--define-variable", "qx_sysrootdir=/x", "--print-errors"}, {}, {1, "", ""}},
      {{"--print-errors", "--define-variable", "qx_sysrootdir=/x", "--version"},
       {},
       {1, "", twice("qx_sysrootdir")}},
      {{"--print-errors", "--silence-errors", "--define-variable", "qx_top_builddir=/x"},
       {},
       {1, "", twice("qx_top_builddir")}},
      {{"--define-variable", "qx_top_builddir=/x"},
       {"QUARNIX_DEBUG_SPEW=1"},
       {1, "", environment_trace(kDefaultDirs) + twice("qx_top_builddir")}},
      {{"--errors-to-stdout", "--print-errors", "--define-variable", "qx_sysrootdir=/x"},
       {},
       {1, twice("qx_sysrootdir"), ""}},
      {{"--define-variable=A=1", "--define-variable=A=2", "--version"}, {}, {1, "", ""}},
      {{"--debug", "--define-variable=A=1", "--print-errors", "--define-variable=A=1"},
       {},
       {1, "", definition("A", "1") + twice("A")}},
  });
}

TEST(Environment, SearchDirectoriesAndStartUpGlobals) {
  struct Case {
    Env env;
    std::string trace;
  };
  // QUARNIX_PATH comes first, then QUARNIX_LIBDIR, which replaces the built-in directories. An
  // empty QUARNIX_PATH adds nothing, while an empty QUARNIX_LIBDIR still removes the defaults.
  // Empty fields are kept, so "::" gives three empty directories. For the two directory globals,
  // set but empty means an empty value and not the default. QUARNIX_DISABLE_UNINSTALLED counts as
  // soon as it is set, whatever its value.
  const std::vector<Case> cases = {
      {{}, environment_trace(kDefaultDirs)},
      {{"QUARNIX_PATH=/a:/b"}, environment_trace(then_default_dirs({"/a", "/b"}))},
      {{"QUARNIX_PATH="}, environment_trace(kDefaultDirs)},
      {{"QUARNIX_LIBDIR=/l1:/l2"}, environment_trace({"/l1", "/l2"})},
      {{"QUARNIX_LIBDIR=/l", "QUARNIX_PATH=/p"}, environment_trace({"/p", "/l"})},
      {{"QUARNIX_PATH=/p", "QUARNIX_LIBDIR="}, environment_trace({"/p"})},
      {{"QUARNIX_LIBDIR="}, environment_trace({})},
      {{"QUARNIX_PATH=a::b", "QUARNIX_LIBDIR=/l"}, environment_trace({"a", "", "b", "/l"})},
      {{"QUARNIX_PATH=:a:", "QUARNIX_LIBDIR=::"}, environment_trace({"", "a", "", "", "", ""})},
      {{"QUARNIX_SYSROOT_DIR=/sysroot"}, environment_trace(kDefaultDirs, "/sysroot")},
      {{"QUARNIX_SYSROOT_DIR="}, environment_trace(kDefaultDirs, "")},
      {{"QUARNIX_TOP_BUILD_DIR=/build"}, environment_trace(kDefaultDirs, "/", "/build")},
      {{"QUARNIX_TOP_BUILD_DIR="}, environment_trace(kDefaultDirs, "/", "")},
      {{"QUARNIX_DISABLE_UNINSTALLED=1"},
       environment_trace(kDefaultDirs, "/", "$(top_builddir)", true)},
      {{"QUARNIX_DISABLE_UNINSTALLED="},
       environment_trace(kDefaultDirs, "/", "$(top_builddir)", true)},
      {{"QUARNIX_LIBDIR=/l", "QUARNIX_SYSROOT_DIR=/s", "QUARNIX_TOP_BUILD_DIR=/t",
        "QUARNIX_DISABLE_UNINSTALLED=yes"},
       environment_trace({"/l"}, "/s", "/t", true)},
  };
  for (const Case& c : cases) {
    Env env = c.env;
    // Being set is what counts, so the empty value is enough. It also turns on error printing,
    // which is why exists_policy(1) and kEnabled are expected without --print-errors.
    env.push_back("QUARNIX_DEBUG_SPEW=");
    expect_run({kEndOfStartUp}, env,
               {0, "", c.trace + kNoOutputOption + exists_policy(1) + kEnabled});
  }
}

TEST(Environment, NothingIsTracedWithoutDebugSpew) {
  expect_run({kEndOfStartUp},
             {"QUARNIX_PATH=/a", "QUARNIX_DISABLE_UNINSTALLED=1", "QUARNIX_SYSROOT_DIR=/s"},
             {0, "", ""});
  // --debug is met only after the environment has been read.
  expect_run({"--debug", kEndOfStartUp}, {"QUARNIX_PATH=/a", "QUARNIX_DISABLE_UNINSTALLED=1"},
             {0, "", default_exists_trace()});
}

// A query reads the search directories after the parse, as untraced as they
// were before it: --debug shows them scanned, never added.
TEST(Environment, SearchDirectoriesOfAQueryAreNotTracedUnderDebug) {
  // The empty QUARNIX_LIBDIR drops the built-in directories, so the outcome does not depend on
  // packages installed on the machine. The two named directories must not exist there.
  RunResult result = run({"--debug", "--exists", "nothing"},
                         {"QUARNIX_PATH=/no-such-dir-a:/no-such-dir-b", "QUARNIX_LIBDIR="});
  EXPECT_EQ(result.status, 1);
  // The text is searched and not compared whole, as this run goes past start-up and the test fixes
  // only part of its trace.
  EXPECT_EQ(result.err.find("Adding directory"), std::string::npos) << result.err;
  std::string missing = ": No such file or directory\n";
  // Finding both lines as one string also checks that they are adjacent and in QUARNIX_PATH order.
  EXPECT_NE(
      result.err.find("Cannot open directory '/no-such-dir-a' in package search path" + missing +
                      "Cannot open directory '/no-such-dir-b' in package search path" + missing),
      std::string::npos)
      << result.err;
}

TEST(ErrorPolicy, DecidedByTheOutputOptions) {
  struct Case {
    Args args;
    bool debug_spew_env;
    std::string trace;  // from the end of option parsing
  };
  // With --exists, a version check or no output option, errors are printed only on --print-errors.
  // With other output options they are printed unless --silence-errors is given, and
  // --print-errors does not outweigh it. QUARNIX_DEBUG_SPEW ends in kEnabled in all three of its
  // rows, even where the silence flag reads 1.
  const std::vector<Case> cases = {
      {{}, false, kNoOutputOption + exists_policy(0) + kDisabled},
      {{"--print-errors"}, false, kNoOutputOption + exists_policy(1) + kEnabled},
      {{"--silence-errors"}, false, kNoOutputOption + exists_policy(0) + kDisabled},
      {{"--exists"}, false, exists_policy(0) + kDisabled},
      {{"--exact-version", "1"}, false, exists_policy(0) + kDisabled},
      {{"--exists", "--print-errors"}, false, exists_policy(1) + kEnabled},
      {{"--exists", "--silence-errors"}, false, exists_policy(0) + kDisabled},
      {{"--libs"}, false, output_policy(0) + kEnabled},
      {{"--modversion"}, false, output_policy(0) + kEnabled},
      {{"--libs", "--silence-errors"}, false, output_policy(1) + kDisabled},
      {{"--print-errors", "--libs", "--silence-errors"}, false, output_policy(1) + kDisabled},
      {{}, true, kNoOutputOption + exists_policy(1) + kEnabled},
      {{"--exists", "--silence-errors"}, true, exists_policy(1) + kEnabled},
      {{"--libs", "--silence-errors"}, true, output_policy(1) + kEnabled},
  };
  for (const Case& c : cases) {
    Args args = {"--debug"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Env env;
    std::string start;
    if (c.debug_spew_env) {
      env.push_back("QUARNIX_DEBUG_SPEW=1");
      // The environment is traced before any option is parsed, so its text goes in front of the
      // row's own trace.
      start = environment_trace(kDefaultDirs);
    }
    expect_run(ended(args), env, {0, "", start + c.trace});
  }
}

// A parse failure outweighs an accepted --version, which prints nothing. The message goes to
// standard error despite --errors-to-stdout, and no policy is traced even under --debug. Messages
// already issued, such as a refusal or the environment trace, stay ahead of it.
TEST(CommandLineErrors, ParseFailureEndsTheRunWithGLibsMessage) {
  expect_runs({
      {{"--bogus"}, {}, {1, "", "Unknown option --bogus\n"}},
      {{"-x"}, {}, {1, "", "Unknown option -x\n"}},
      {{"--variable"}, {}, {1, "", "Missing argument for --variable\n"}},
      {{"--atleast-version"}, {}, {1, "", "Missing argument for --atleast-version\n"}},
      {{"--define-variable"}, {}, {1, "", "Missing argument for --define-variable\n"}},
      {{"--atleast-quarnix-version"},
       {},
       {1, "", "Missing argument for --atleast-quarnix-version\n"}},
      {{"--version", "--bogus"}, {}, {1, "", "Unknown option --bogus\n"}},
      {{"--debug", "--errors-to-stdout", "--bogus"}, {}, {1, "", "Unknown option --bogus\n"}},
      {{"--libs", "--version", "--bogus"},
       {},
       {1, "", ignoring("--version") + "Unknown option --bogus\n"}},
      {{"--bogus"},
       {"QUARNIX_DEBUG_SPEW=1"},
       {1, "", environment_trace(kDefaultDirs) + "Unknown option --bogus\n"}},
  });
}

// The lines of one section of the help text, after its heading.
std::vector<std::string> section_lines(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  // The line breaks on both sides make the heading match as a whole line. A heading that is
  // missing, or that stands on the very first line, gives an empty list.
  std::size_t start = help.find("\n" + heading + "\n");
  if (start == std::string::npos) return lines;
  // The 2 stands for those two line breaks: "Help Options:" has 13 characters, so start moves 15
  // on, to the first line of the section.
  start += heading.size() + 2;
  // An empty line or the end of the text closes the section.
  while (start < help.size() && help[start] != '\n') {
    std::size_t end = help.find('\n', start);
    // A last line without a line break is still taken. start then lands one past the end of the
    // text, and the loop stops.
    if (end == std::string::npos) end = help.size();
    lines.push_back(help.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// "  --option=ARG    help text" -> {"--option=ARG", "help text"}.
std::pair<std::string, std::string> split_help_line(const std::string& line) {
  std::size_t option_start = line.find_first_not_of(' ');
  if (option_start == std::string::npos) return {};
  // The option part holds no blanks, so the first blank ends it. In "  --libs    output" it runs
  // from 2 to 8, and the help text starts at 12.
  std::size_t option_end = line.find(' ', option_start);
  if (option_end == std::string::npos) return {line.substr(option_start), ""};
  std::size_t help_start = line.find_first_not_of(' ', option_end);
  return {line.substr(option_start, option_end - option_start),
          help_start == std::string::npos ? "" : line.substr(help_start)};
}

TEST(Help, ListsEveryOptionWithItsHelpText) {
  // The order counts, since the two lists are compared as vectors: an option that is added, moved
  // or reworded has to change here in the same way.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"--version", "output version of quarnix"},
      {"--modversion", "output version for package"},
      {"--atleast-quarnix-version=VERSION", "require given version of quarnix"},
      {"--libs", "output all linker flags"},
      {"--static", "output linker flags for static linking"},
      {"--short-errors", "print short errors"},
      {"--libs-only-l", "output -l flags"},
      {"--libs-only-other", "output other libs (e.g. -pthread)"},
      {"--libs-only-L", "output -L flags"},
      {"--cflags", "output all pre-processor and compiler flags"},
      {"--cflags-only-I", "output -I flags"},
      {"--cflags-only-other", "output cflags not covered by the cflags-only-I option"},
      {"--variable=NAME", "get the value of variable named NAME"},
      {"--define-variable=NAME=VALUE", "set variable NAME to VALUE"},
      {"--exists", "return 0 if the module(s) exist"},
      {"--print-variables", "output list of variables defined by the module"},
      {"--uninstalled",
       "return 0 if the uninstalled version of one or more module(s) or their dependencies will "
       "be used"},
      {"--atleast-version=VERSION", "return 0 if the module is at least version VERSION"},
      {"--exact-version=VERSION", "return 0 if the module is at exactly version VERSION"},
      {"--max-version=VERSION", "return 0 if the module is at no newer than version VERSION"},
      {"--list-all", "list all known packages"},
      {"--debug", "show verbose debug information"},
      {"--print-errors",
       "show verbose information about missing or conflicting packages (default unless --exists "
       "or --atleast/exact/max-version given on the command line)"},
      {"--silence-errors",
       "be silent about errors (default when --exists or --atleast/exact/max-version given on "
       "the command line)"},
      {"--errors-to-stdout", "print errors from --print-errors to stdout not stderr"},
      {"--print-provides", "print which packages the package provides"},
      {"--print-requires", "print which packages the package requires"},
      {"--print-requires-private", "print which packages the package requires for static linking"},
  };
  RunResult result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // rfind from position 0 tests for a prefix. What follows the program name on the usage line is
  // left open.
  EXPECT_EQ(result.out.rfind("Usage:\n  quarnix ", 0), 0u) << result.out;

  std::vector<std::pair<std::string, std::string>> listed;
  for (const std::string& line : section_lines(result.out, "Application Options:")) {
    // The two dashes right after the indent mean that an option listed with a short form in front
    // would fail here.
    EXPECT_EQ(line.rfind("  --", 0), 0u) << "'" << line << "'";
    listed.push_back(split_help_line(line));
  }
  EXPECT_EQ(listed, expected);
  // Only the number of lines is checked in this section, not its wording.
  EXPECT_EQ(section_lines(result.out, "Help Options:").size(), 1u) << result.out;
}

}  // namespace
