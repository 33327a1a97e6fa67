// quarnix-lint and targets: FILE.target checked as a target file (each kind
// of finding, and an error exactly when quarnix --target fails on the
// file), and --target checking package files as the target's tool reads
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "text_lines.h"

namespace {

// Runs quarnix-lint as a separate process in a scratch directory and compares its whole output and
// exit status. Target files are also given to quarnix itself, which must fail exactly where the
// checker reports an error. Further tests cover target files whose names keep them from being
// read, and package files found through a target's sysroot. This helper picks the program and a
// time limit for each run; since the runs start in the scratch directory, files can be named by
// relative paths and appear that way in the findings.
RunResult run(const std::string& program, const Args& args, const Env& env, const TempDir& dir) {
  RunOptions options;
  options.program = program;
  options.timeout_seconds = 30;
  return run_quarnix(args, env, dir.path(), options);
}

// Both strings may hold {D}, which is replaced once the case's directory exists, as its path is
// not known before.
struct TargetFileCase {
  const char* name;
  std::string file;      // the content of t/aarch64-linux-gnu.target; {D}: the scratch directory
  std::string expected;  // the findings, each line after "t/aarch64-linux-gnu.target:"
};

TEST(LintTargetFile, EachFindingAndQuarnixsVerdict) {
  const std::string file = "t/aarch64-linux-gnu.target";
  // The findings show how a file is read on after an error: with a=1 and then a=2, the first value
  // stays, so the sysroot checked is '1'. In a search path each directory is checked by itself, so
  // {D} passes and only {D}/gone is reported.
  const std::vector<TargetFileCase> cases = {
      {"clean", "root={D}\nSysroot: ${root}\nPath: ${root}/t\nSysrootMode: paths\n", ""},
      {"repeated field", "Path: {D}\nPath: {D}\n",
       "2: error: Path field occurs twice in 't/aarch64-linux-gnu.target' [repeated-field]\n"},
      {"undefined variable", "Sysroot: ${root}\n",
       "1: error: Variable 'root' not defined in 't/aarch64-linux-gnu.target' "
       "[undefined-variable]\n"},
      {"duplicate variable", "a=1\na=2\nSysroot: ${a}\n",
       "2: error: Duplicate definition of variable 'a' in 't/aarch64-linux-gnu.target' "
       "[duplicate-variable]\n"
       "3: warning: sysroot '1' does not exist [missing-directory]\n"},
      {"sysroot mode", "SysrootMode: both\n",
       "1: error: unknown sysroot mode 'both': it is classic or paths [unknown-sysroot-mode]\n"},
      {"unknown keyword", "Sysrot: /\nName: x\n",
       "1: warning: unknown keyword 'Sysrot' (did you mean 'Sysroot'?) [unknown-keyword]\n"
       "2: warning: unknown keyword 'Name' [unknown-keyword]\n"},
      {"ignored line", "Path /x\n",
       "1: warning: line is neither a field ('Keyword: value') nor a variable ('name=value'); "
       "it is ignored [ignored-line]\n"},
      {"missing directories", "Sysroot: {D}/none\nPath: {D}:{D}/gone\n",
       "1: warning: sysroot '{D}/none' does not exist [missing-directory]\n"
       "2: warning: search directory '{D}/gone' does not exist [missing-directory]\n"},
      {"unused variable", "unused=1\n",
       "1: note: variable 'unused' is defined but never used [unused-variable]\n"},
  };
  for (const TargetFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps one case's files from changing which paths exist in the
    // next.
    TempDir dir;
    dir.write(file, in_dir(c.file, dir.path()));
    std::string expected;
    for (const std::string& line : lines_of(in_dir(c.expected, dir.path()))) {
      // No newline is added here: each line has to bring its own for the comparison with the
      // complete output to hold.
      expected += file + ":" + line;
    }
    // The unused-variable note has to be enabled by option; the other findings in the table come
    // without one.
    RunResult checked = run(QUARNIX_LINT_BINARY, {"--enable=unused-variable", file}, {}, dir);
    EXPECT_EQ(checked.out, expected);
    bool error = expected.find(": error: ") != std::string::npos;
    // Only errors make the checker fail; a file with nothing but warnings or notes exits with 0.
    EXPECT_EQ(checked.status, error ? 1 : 0);
    // Asks for quarnix's own built-in package, which needs no package file, so the exit status
    // depends on whether the target file can be read. The tool finds that file by the target's
    // name in t.
    RunResult tool = run(QUARNIX_BINARY, {"--target=aarch64-linux-gnu", "--exists", "quarnix"},
                         {"QUARNIX_TARGET_PATH=" + dir / "t"}, dir);
    EXPECT_EQ(tool.status, error ? 1 : 0) << tool.err;
  }
}

TEST(LintTargetFile, AFileTheToolNeverReadsIsNamedSo) {
  TempDir dir;
  dir.write("aarch64-unknown-linux-gnu.target", "");
  dir.write("my board.target", "");
  RunResult result =
      run(QUARNIX_LINT_BINARY, {"aarch64-unknown-linux-gnu.target", "my board.target"}, {}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.out,
      "aarch64-unknown-linux-gnu.target:0: warning: the target 'aarch64-unknown-linux-gnu' is "
      "looked up as 'aarch64-linux-gnu.target': the tool never reads this file "
      "[misnamed-target-file]\n"
      "my board.target:0: warning: 'my board' can name no target: the tool never reads this "
      "file [misnamed-target-file]\n");
  // A target file that cannot be opened is an error, unlike a misnamed one, so the status is 1.
  RunResult missing = run(QUARNIX_LINT_BINARY, {"none.target"}, {}, dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out,
            "none.target:0: error: Failed to open 'none.target': No such file or "
            "directory [unreadable-file]\n");
}

TEST(LintTarget, PackageFilesAreCheckedAsTheTargetsToolReadsThem) {
  TempDir dir;
  // Package a lies in the target's own directory and b in the shared one. That the requirement on
  // b brings no finding shows that both are searched below the sysroot. The -L path is written
  // without the sysroot and still counts as a system directory.
  dir.write("sr/usr/lib/aarch64-linux-gnu/quarnix/a.qx",
            "Name: a\nVersion: 1\nDescription: d\nLibs: -L/usr/lib/aarch64-linux-gnu -la\n"
            "Requires: b\n");
  dir.write("sr/usr/share/quarnix/b.qx", "Name: b\nVersion: 1\nDescription: d\n");
  // This compiler cannot be run, so it reports no linker directories; no liba is written either,
  // yet the expected output has no finding about -la.
  Env env = {"QUARNIX_SYSROOT_DIR=" + dir / "sr", "CC=/nonexistent/cc"};
  RunResult result = run(QUARNIX_LINT_BINARY, {"--target=aarch64-linux-gnu", "a"}, env, dir);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out,
            dir / "sr/usr/lib/aarch64-linux-gnu/quarnix/a.qx" +
                ":4: warning: '-L/usr/lib/aarch64-linux-gnu' names a system library directory, "
                "which quarnix drops [system-directory]\n");
  // Without the target the package is not even found.
  EXPECT_EQ(run(QUARNIX_LINT_BINARY, {"a"}, env, dir).out,
            "a:0: error: No package 'a' found [package-not-found]\n");
  // A bad --target value ends the run with a message on standard error, as it concerns the command
  // line and not a checked file.
  RunResult unknown = run(QUARNIX_LINT_BINARY, {"--target=nothing", "a"}, env, dir);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err,
            "Unknown target 'nothing': it is no triplet, and no target file names it\n");
}

}  // namespace
