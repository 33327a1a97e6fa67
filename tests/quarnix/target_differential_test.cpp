// Targets are additions: a run without a target, without the new variables
// and under a name that selects none behaves exactly as before. Each classic
// command line runs plainly and then beside each new setting that must not
// change it (the target directory known but no target asked for, the
// classic sysroot mode named, a program name that is no triplet); status,
// standard output and standard error, the --debug trace included, are the
// same byte for byte. --help shows no new option. And a target whose file
// spells out what the environment gives answers as the environment does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

class Packages {
 public:
  Packages() {
    dir_.write("qx/alpha.qx",
               "prefix=/opt/alpha\n"
               "Name: alpha\n"
               "Description: a\n"
               "Version: 1.5\n"
               "Requires: beta\n"
               "Cflags: -I${prefix}/include -isystem /opt/alpha/sys -DALPHA\n"
               "Libs: -L${prefix}/lib -L/usr/lib -lalpha\n");
    dir_.write("qx/beta.qx",
               "Name: beta\n"
               "Description: b\n"
               "Version: 1.0\n"
               "Cflags: -I/usr/include -I/opt/beta/include\n"
               "Libs: -L/opt/beta/lib -lbeta\n");
    dir_.write("targets/aarch64-linux-gnu.target", "Path: /nowhere\n");
    dir_.write("targets/same-as-env.target",
               "Sysroot: /sr\n"
               "Path: " +
                   dir_ / "qx" +
                   "\n"
                   "SystemIncludePath: /usr/include\n"
                   "SystemLibraryPath: /usr/lib:/lib\n");
    plain_name_ = dir_ / "classic-quarnix";
    EXPECT_EQ(symlink(QUARNIX_BINARY, plain_name_.c_str()), 0);
  }

  RunResult run(const Args& args, const Env& env, const std::string& program = "") const {
    RunOptions options;
    options.program = program;
    return run_quarnix(args, env, dir_.path(), options);
  }

  std::string qx() const { return dir_ / "qx"; }
  std::string targets() const { return dir_ / "targets"; }
  const std::string& plain_name() const { return plain_name_; }

 private:
  TempDir dir_;
  std::string plain_name_;
};

void expect_same(const RunResult& classic, const RunResult& other, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(other.status, classic.status);
  EXPECT_EQ(other.out, classic.out);
  EXPECT_EQ(other.err, classic.err);
}

TEST(TargetDifferential, ClassicRunsAreUnchanged) {
  Packages packages;
  const std::vector<Args> command_lines = {
      {"--cflags", "--libs", "alpha"},
      {"--static", "--libs", "alpha"},
      {"--cflags-only-I", "alpha"},
      {"--debug", "--cflags", "--libs", "alpha"},
      {"--modversion", "alpha", "beta"},
      {"--variable=prefix", "alpha"},
      {"--variable=qx_path", "quarnix"},
      {"--variable=qx_sysrootdir", "alpha"},
      {"--print-variables", "quarnix"},
      {"--list-all"},
      {"--exists", "missing"},
      {"--print-errors", "--libs", "missing"},
      {"--version"},
      {"--define-variable=prefix=/other", "--cflags", "alpha"},
      {"--no-such-option"},
      {},
  };
  const std::vector<Env> environments = {
      {"QUARNIX_PATH=" + packages.qx(), "QUARNIX_LIBDIR="},
      {"QUARNIX_PATH=" + packages.qx(), "QUARNIX_SYSROOT_DIR=/sr"},
      {"QUARNIX_PATH=" + packages.qx(), "QUARNIX_SYSROOT_DIR=", "QUARNIX_DEBUG_SPEW="},
  };
  for (const Env& env : environments) {
    for (const Args& args : command_lines) {
      SCOPED_TRACE(testing::PrintToString(env) + " " + testing::PrintToString(args));
      RunResult classic = packages.run(args, env);
      Env with_target_path = env;
      with_target_path.push_back("QUARNIX_TARGET_PATH=" + packages.targets());
      expect_same(classic, packages.run(args, with_target_path), "QUARNIX_TARGET_PATH");
      Env with_mode = env;
      with_mode.push_back("QUARNIX_SYSROOT_MODE=classic");
      expect_same(classic, packages.run(args, with_mode), "QUARNIX_SYSROOT_MODE=classic");
      expect_same(classic, packages.run(args, env, packages.plain_name()), "not a triplet name");
    }
  }
}

// GLib names the program in the usage line; the rest is the same.
TEST(TargetDifferential, HelpShowsNoNewOption) {
  Packages packages;
  for (const char* help : {"--help", "--help-all"}) {
    RunResult result = packages.run({help}, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find("target"), std::string::npos) << result.out;
    RunResult renamed = packages.run({help}, {}, packages.plain_name());
    std::string usage = "  classic-quarnix [OPTION";
    std::size_t at = renamed.out.find(usage);
    ASSERT_NE(at, std::string::npos) << renamed.out;
    renamed.out.replace(at, usage.size(), "  quarnix [OPTION");
    expect_same(result, renamed, help);
  }
}

TEST(TargetDifferential, ATargetFileAnswersAsTheSameEnvironmentDoes) {
  Packages packages;
  const Env by_environment = {"QUARNIX_LIBDIR=" + packages.qx(), "QUARNIX_SYSROOT_DIR=/sr",
                              "QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include",
                              "QUARNIX_SYSTEM_LIBRARY_PATH=/usr/lib:/lib"};
  const Env by_target = {"QUARNIX_TARGET_PATH=" + packages.targets()};
  for (const Args& args : std::vector<Args>{{"--cflags", "--libs", "alpha"},
                                            {"--static", "--libs", "alpha"},
                                            {"--variable=qx_sysrootdir", "alpha"},
                                            {"--modversion", "alpha", "beta"},
                                            {"--print-errors", "--exists", "missing"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    Args with_target = args;
    with_target.insert(with_target.begin(), "--target=same-as-env");
    expect_same(packages.run(args, by_environment), packages.run(with_target, by_target), "target");
  }
}

}  // namespace
