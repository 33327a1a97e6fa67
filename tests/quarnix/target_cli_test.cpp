// Cross builds through the built binary: selecting a target (--target, a
// TRIPLET-quarnix link, both spellings of a triplet), target files found in
// QUARNIX_TARGET_PATH, the built-in layout of a target without a file, the
// precedence of the environment over the file, what the virtual package and
// --debug report, target file errors, unknown targets, and the sysroot's
// paths mode (every form of path flag, never twice, packages outside the
// sysroot, --variable).
//
// The fixture:
//
//   sr/                      a sysroot
//     usr/lib/aarch64-linux-gnu/quarnix/foo.qx   prefix /usr, every path flag
//     usr/share/quarnix/inside.qx                flags already inside sr/
//   out/baz.qx               outside the sysroot (reached by QUARNIX_PATH)
//   targets/aarch64-linux-gnu.target             Sysroot: sr/
//   targets/board.target     a target that is no triplet; Path: sr/usr/share/quarnix
//   targets/paths-linux-gnu.target               the sysroot and SysrootMode: paths
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "cli_runner.h"
#include "platform.h"

namespace {

class Fixture {
 public:
  Fixture() {
    sysroot_ = dir_.mkdir("sr");
    dir_.write("sr/usr/lib/aarch64-linux-gnu/quarnix/foo.qx",
               "prefix=/usr\n"
               "Name: foo\n"
               "Description: every path flag\n"
               "Version: 1.0\n"
               "Cflags: -I${prefix}/include/foo -isystem /usr/include/foo-sys "
               "-idirafter /opt/after -iquote/opt/q -F/Library/F -I/usr/include -DFOO\n"
               "Libs: -L${prefix}/lib/aarch64-linux-gnu/foo -L/usr/lib/aarch64-linux-gnu "
               "-lfoo -Wl,-rpath,/usr/lib/foo\n");
    dir_.write("sr/usr/share/quarnix/inside.qx",
               "Name: inside\n"
               "Description: flags that name the sysroot already\n"
               "Version: 1.0\n"
               "Cflags: -I${qx_sysrootdir}/usr/include/inside -I${qxfiledir}/include\n");
    dir_.write("out/baz.qx",
               "Name: baz\n"
               "Description: a package of the build machine\n"
               "Version: 2.0\n"
               "Cflags: -I/opt/baz/include\n");
    dir_.write("targets/aarch64-linux-gnu.target", "Sysroot: " + sysroot_ + "\n");
    dir_.write("targets/board.target", "Path: " + sysroot_ + "/usr/share/quarnix\n");
    dir_.write("targets/paths-linux-gnu.target",
               "root=" + sysroot_ +
                   "\n"
                   "Sysroot: ${root}\n"
                   "Path: ${root}/usr/lib/aarch64-linux-gnu/quarnix:${root}/usr/share/quarnix\n"
                   "SystemLibraryPath: /usr/lib:/lib:/usr/lib/aarch64-linux-gnu\n"
                   "SysrootMode: paths\n");
    dir_.write("targets/dup.target", "Path: /a\nPath: /b\n");
    dir_.write("targets/undefined.target", "Sysroot: ${root}\n");
    dir_.write("targets/mode.target", "SysrootMode: both\n");
    link_ = dir_ / "aarch64-unknown-linux-gnu-quarnix";
    EXPECT_EQ(symlink(QUARNIX_BINARY, link_.c_str()), 0);
    other_link_ = dir_ / "my-quarnix";
    EXPECT_EQ(symlink(QUARNIX_BINARY, other_link_.c_str()), 0);
  }

  const std::string& root() const { return dir_.path(); }
  const std::string& sysroot() const { return sysroot_; }
  std::string operator/(const std::string& relative) const { return dir_ / relative; }
  const std::string& link() const { return link_; }
  const std::string& other_link() const { return other_link_; }

  // The target directory; nothing else of the environment.
  Env env(const Env& extra = {}) const {
    Env env = {"QUARNIX_TARGET_PATH=" + dir_ / "targets"};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  RunResult run(const Args& args, const Env& extra = {}, const std::string& program = "") const {
    RunOptions options;
    options.program = program;
    return run_quarnix(args, env(extra), root(), options);
  }

 private:
  TempDir dir_;
  std::string sysroot_;
  std::string link_;
  std::string other_link_;
};

const Fixture& fixture() {
  static const Fixture shared;  // removed at exit with its scratch directory
  return shared;
}

void expect_run(const RunResult& result, int status, const std::string& out,
                const std::string& err = "") {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
}

TEST(TargetCli, SelectedByOptionByLinkAndInBothSpellings) {
  const Fixture& f = fixture();
  std::string sr = f.sysroot();
  std::string cflags =
      "-isystem /usr/include/foo-sys -idirafter /opt/after -iquote/opt/q "
      "-F/Library/F -DFOO -I" +
      sr + "/usr/include/foo \n";
  expect_run(f.run({"--target=aarch64-linux-gnu", "--cflags", "foo"}), 0, cflags);
  expect_run(f.run({"--target", "aarch64-unknown-linux-gnu", "--cflags", "foo"}), 0, cflags);
  expect_run(f.run({"--cflags", "foo"}, {}, f.link()), 0, cflags);
  // The option wins over the program's name.
  expect_run(f.run({"--target=board", "--modversion", "inside"}, {}, f.link()), 0, "1.0\n");
  // The system directories are the target's.
  expect_run(f.run({"--target=aarch64-linux-gnu", "--libs", "foo"}), 0,
             "-L" + sr + "/usr/lib/aarch64-linux-gnu/foo -lfoo -Wl,-rpath,/usr/lib/foo \n");
}

TEST(TargetCli, TheVirtualPackageReportsTheTarget) {
  const Fixture& f = fixture();
  std::string sr = f.sysroot();
  std::string path = sr + "/usr/local/lib/aarch64-linux-gnu/quarnix:" + sr +
                     "/usr/local/share/quarnix:" + sr + "/usr/lib/aarch64-linux-gnu/quarnix:" + sr +
                     "/usr/share/quarnix";
  const Args target = {"--target=aarch64-linux-gnu"};
  auto with = [&](Args args) {
    args.insert(args.begin(), target.begin(), target.end());
    return args;
  };
  expect_run(f.run(with({"--variable=qx_path", "quarnix"})), 0, path + "\n");
  expect_run(f.run(with({"--variable=qx_target", "quarnix"})), 0, "aarch64-linux-gnu\n");
  expect_run(f.run(with({"--variable=qx_system_library_path", "quarnix"})), 0,
             "/usr/lib:/lib:/usr/lib/aarch64-linux-gnu:/lib/aarch64-linux-gnu\n");
  expect_run(f.run(with({"--variable=qx_system_include_path", "quarnix"})), 0,
             "/usr/include:/usr/include/aarch64-linux-gnu\n");
  expect_run(f.run(with({"--variable=qx_sysrootdir", "quarnix"})), 0, sr + "\n");
  // What the target says, whatever the environment adds.
  expect_run(f.run(with({"--variable=qx_path", "quarnix"}), {"QUARNIX_LIBDIR=/x"}), 0, path + "\n");
  expect_run(f.run({"--target=board", "--variable=qx_path", "quarnix"}), 0,
             sr + "/usr/share/quarnix\n");
  // Without a target, only the built-in path.
  expect_run(f.run({"--print-variables", "quarnix"}), 0, "qx_path\n");
}

TEST(TargetCli, WithoutAFileTheMultiarchLayoutAndNeverTheBuiltInPath) {
  const Fixture& f = fixture();
  RunResult result =
      f.run({"--target=riscv64-unknown-linux-gnu", "--debug", "--exists", "nothing"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(
      result.err.find("Target 'riscv64-linux-gnu' has no target file; using the built-in layout\n"
                      "Target Sysroot none from the built-in layout\n"
                      "Target Path '/usr/local/lib/riscv64-linux-gnu/quarnix:/usr/local/share/"
                      "quarnix:/usr/lib/riscv64-linux-gnu/quarnix:/usr/share/quarnix' from the "
                      "built-in layout\n"),
      std::string::npos)
      << result.err;
  // The build machine's own library directories (the shared ones of
  // share/ are the target's too).
  for (const std::string& dir : split_fields(QUARNIX_DEFAULT_PATH, ":")) {
    if (dir.find("/lib/") == std::string::npos) continue;
    EXPECT_EQ(result.err.find("directory '" + dir + "'"), std::string::npos) << result.err;
  }
}

TEST(TargetCli, TheEnvironmentOverridesTheTargetFile) {
  const Fixture& f = fixture();
  std::string sr = f.sysroot();
  const Args args = {"--target=aarch64-linux-gnu", "--cflags-only-I", "foo"};
  // QUARNIX_SYSROOT_DIR over Sysroot.
  expect_run(f.run(args, {"QUARNIX_SYSROOT_DIR=/elsewhere",
                          "QUARNIX_LIBDIR=" + sr + "/usr/lib/aarch64-linux-gnu/quarnix"}),
             0, "-I/elsewhere/usr/include/foo \n");
  // QUARNIX_LIBDIR over the default path (which would find foo).
  expect_run(
      f.run({"--target=aarch64-linux-gnu", "--exists", "foo"}, {"QUARNIX_LIBDIR=" + f / "out"}), 1,
      "");
  // QUARNIX_PATH still comes first.
  expect_run(
      f.run({"--target=aarch64-linux-gnu", "--cflags", "baz"}, {"QUARNIX_PATH=" + f / "out"}), 0,
      "-I" + sr + "/opt/baz/include \n");
  // QUARNIX_SYSTEM_INCLUDE_PATH over the target's system directories.
  expect_run(f.run(args, {"QUARNIX_SYSTEM_INCLUDE_PATH=/usr/include/foo"}), 0,
             "-I" + sr + "/usr/include \n");
}

TEST(TargetCli, DebugNamesTheTargetFileAndTheSourceOfEachSetting) {
  const Fixture& f = fixture();
  RunResult result = f.run({"--target=aarch64-linux-gnu", "--debug", "--exists", "foo"},
                           {"QUARNIX_SYSROOT_MODE=classic"});
  EXPECT_EQ(result.status, 0);
  std::string sr = f.sysroot();
  EXPECT_EQ(result.err.substr(0, result.err.find("Error printing")),
            "Target 'aarch64-linux-gnu' from target file '" +
                f / "targets/aarch64-linux-gnu.target" +
                "'\n"
                "Target Sysroot '" +
                sr +
                "' from the target file\n"
                "Target Path '" +
                sr + "/usr/local/lib/aarch64-linux-gnu/quarnix:" + sr +
                "/usr/local/share/quarnix:" + sr + "/usr/lib/aarch64-linux-gnu/quarnix:" + sr +
                "/usr/share/quarnix' from the built-in layout\n"
                "Target SystemIncludePath '/usr/include:/usr/include/aarch64-linux-gnu' from the "
                "built-in layout\n"
                "Target SystemLibraryPath '/usr/lib:/lib:/usr/lib/aarch64-linux-gnu:/lib/"
                "aarch64-linux-gnu' from the built-in layout\n"
                "Target SysrootMode 'classic' from the environment\n");
}

TEST(TargetCli, TargetFileErrorsAndUnknownTargetsEndWithStatusOne) {
  const Fixture& f = fixture();
  std::string targets = f / "targets";
  struct Case {
    std::string target;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"dup", "Path field occurs twice in '" + targets + "/dup.target'\n"},
      {"undefined", "Variable 'root' not defined in '" + targets + "/undefined.target'\n"},
      {"mode",
       "Unknown sysroot mode 'both' in '" + targets + "/mode.target'; it is classic or paths\n"},
      {"nothing", "Unknown target 'nothing': it is no triplet, and no target file names it\n"},
      {"", "Unknown target '': it is no triplet, and no target file names it\n"},
      {"../targets/board",
       "Unknown target '../targets/board': it is no triplet, and no target "
       "file names it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Printed even where errors are not (--exists), and before --version answers.
    expect_run(f.run({"--target=" + c.target, "--exists", "foo"}), 1, "", c.err);
    expect_run(f.run({"--target=" + c.target, "--version"}), 1, "", c.err);
  }
  expect_run(f.run({"--cflags", "foo"}, {"QUARNIX_SYSROOT_MODE=path"}), 1, "",
             "Unknown sysroot mode 'path' in QUARNIX_SYSROOT_MODE; it is classic or paths\n");
}

TEST(TargetCli, ANameThatIsNoTripletRunsThePlainTool) {
  const Fixture& f = fixture();
  expect_run(f.run({"--variable=qx_path", "quarnix"}, {}, f.other_link()), 0,
             std::string(QUARNIX_DEFAULT_PATH) + "\n");
}

TEST(TargetCli, PathsModePutsTheSysrootInEveryPathFlagOnce) {
  const Fixture& f = fixture();
  std::string sr = f.sysroot();
  const Args target = {"--target=paths-linux-gnu"};
  auto run = [&](Args args, const Env& env = {}) {
    args.insert(args.begin(), target.begin(), target.end());
    return f.run(args, env);
  };
  expect_run(run({"--cflags", "foo"}), 0,
             "-isystem " + sr + "/usr/include/foo-sys -idirafter " + sr + "/opt/after -iquote" +
                 sr + "/opt/q -F" + sr + "/Library/F -DFOO -I" + sr + "/usr/include/foo \n");
  expect_run(run({"--libs", "foo"}), 0,
             "-L" + sr + "/usr/lib/aarch64-linux-gnu/foo -lfoo -Wl,-rpath,/usr/lib/foo \n");
  // Never twice: flags that name the sysroot already stay as they are (the
  // classic mode puts it in front once more).
  std::string inside = sr + "/usr/include/inside -I" + sr + "/usr/share/quarnix/include";
  expect_run(run({"--cflags", "inside"}), 0, "-I" + inside + " \n");
  expect_run(run({"--cflags", "inside"}, {"QUARNIX_SYSROOT_MODE=classic"}), 0,
             "-I" + sr + sr + "/usr/include/inside -I" + sr + sr + "/usr/share/quarnix/include \n");
  // A package outside the sysroot keeps its directories.
  expect_run(run({"--cflags", "baz"}, {"QUARNIX_PATH=" + f / "out"}), 0, "-I/opt/baz/include \n");
  // Variables stay as written.
  expect_run(run({"--variable=prefix", "foo"}), 0, "/usr\n");
  // The environment's mode and sysroot without any target.
  expect_run(
      f.run({"--cflags", "baz"}, {"QUARNIX_PATH=" + f / "out", "QUARNIX_SYSROOT_DIR=" + f / "out",
                                  "QUARNIX_SYSROOT_MODE=paths"}),
      0, "-I" + f / "out" + "/opt/baz/include \n");
}

}  // namespace
