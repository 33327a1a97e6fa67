// A result that cannot be written is a failure: when standard output or the
// request log loses what was written to it (a full device, a closed
// descriptor), the run says so once on standard error and exits with 1.
// A run whose writes succeed is unchanged, and a run that writes nothing
// cannot fail to write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

const char kNoSpace[] = "quarnix: error writing to standard output: No space left on device\n";
const char kClosed[] = "quarnix: error writing to standard output: Bad file descriptor\n";

RunOptions stdout_to(const std::string& path) {
  RunOptions options;
  options.stdout_path = path;
  return options;
}

RunOptions run_through(const std::string& program) {
  RunOptions options;
  options.program = program;
  return options;
}

class OutputError : public testing::Test {
 protected:
  void SetUp() override {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    dir_.write("d/foo.qx",
               "Name: Foo\nVersion: 1.0\nDescription: about Foo\n"
               "Cflags: -I/opt/foo/include\nLibs: -L/opt/foo/lib -lfoo\n");
    // More than a stdio buffer of flags: the write fails while printing.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += " -DBIG" + std::to_string(i);
    dir_.write("d/big.qx", "Name: Big\nVersion: 2\nDescription: about Big\nCflags:" + many + "\n");
    dir_.write("broken.qx", "Version: 1\nDescription: has no Name\n");
  }

  Env env(const Env& extra = {}) const { return search_path_env(dir_ / "d", extra); }

  RunResult run(const Args& args, const RunOptions& options,
                const std::vector<std::string>& extra_env = {}) const {
    return run_quarnix(args, env(extra_env), dir_.path(), options);
  }

  // Runs quarnix with its standard output closed.
  RunResult run_closed(const Args& args, const std::vector<std::string>& extra_env = {}) const {
    Args shell_args = {"-c", "exec \"$0\" \"$@\" >&-", QUARNIX_BINARY};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return run(shell_args, run_through("/bin/sh"), extra_env);
  }

  TempDir dir_;
};

TEST_F(OutputError, FullDeviceFailsEveryPrintingOutput) {
  const std::vector<Args> cases = {
      {"--cflags", "--libs", "foo"},
      {"--modversion", "foo"},
      {"--version"},
      {"--list-all"},
      {"--cflags", "big"},
      {"--print-errors", "--errors-to-stdout", "--exists", "missing"},
      {"--debug", "--errors-to-stdout", "--modversion", "foo"},
      // GLib prints the help and ends the process itself.
      {"--help"},
      // A fatal condition ends the process where it is met; its message,
      // meant for standard output, is lost.
      {"--errors-to-stdout", "--cflags", "broken.qx"},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult result = run(args, stdout_to("/dev/full"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kNoSpace);
  }
}

TEST_F(OutputError, NothingToWriteCannotFail) {
  RunResult exists = run({"--exists", "foo"}, stdout_to("/dev/full"));
  EXPECT_EQ(exists.status, 0);
  EXPECT_EQ(exists.err, "");
  RunResult closed = run_closed({"--exists", "foo"});
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(closed.err, "");
}

// A run that fails before printing has lost no output: its own errors only.
TEST_F(OutputError, FailedRunWithoutOutputReportsOnlyItsErrors) {
  RunResult result = run({"--modversion", "foo", "missing"}, stdout_to("/dev/full"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Package missing was not found in the quarnix search path.\n"
            "Perhaps you should add the directory containing `missing.qx'\n"
            "to the QUARNIX_PATH environment variable\n"
            "No package 'missing' found\n");
}

TEST_F(OutputError, ClosedStandardOutput) {
  for (const Args& args : std::vector<Args>{{"--modversion", "foo"}, {"--version"}, {"--help"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult result = run_closed(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kClosed);
  }
}

// The log opened while standard output is closed must not take its place:
// the log gets its lines and nothing else, the errors meant for standard
// output are lost and that is reported.
TEST_F(OutputError, ClosedStandardOutputDoesNotWriteIntoTheLog) {
  std::string log = dir_ / "requests.log";
  RunResult result =
      run_closed({"--errors-to-stdout", "--modversion", "missing", "foo"}, {"QUARNIX_LOG=" + log});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kClosed);
  EXPECT_EQ(read_file(log), "missing NOT-FOUND\nfoo (any) (null)\n");
}

TEST_F(OutputError, SuccessfulWriteIsUnchanged) {
  std::string out = dir_ / "out.txt";
  RunResult result = run({"--cflags", "--libs", "foo"}, stdout_to(out));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(out), "-I/opt/foo/include -L/opt/foo/lib -lfoo \n");
}

TEST_F(OutputError, UnwritableLogFailsTheRun) {
  RunResult result = run({"--modversion", "foo"}, {}, {"QUARNIX_LOG=/dev/full"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "quarnix: error writing to log file '/dev/full': No space left on device\n");
}

}  // namespace
