// The --debug trace of whole runs: start-up, the directory scan, package
// loading with the parser's line-by-line trace, and flag assembly, line by
// line and in order.
//
// Each search directory holds one package file, so the only entries whose
// order the directory listing decides are "." and ".."; their lines are
// counted and then taken out before the trace is compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

const char kTopFile[] =
    "prefix=/opt/top\n"
    "Name: Top\n"
    "Description: The top package\n"
    "Version: 1.0\n"
    "Requires: dep >= 1.0\n"
    "Cflags: -I${prefix}/include -DTOP\n"
    "Libs: -L${prefix}/lib -ltop -lcommon\n";

const char kDepFile[] =
    "Name: Dep\n"
    "Description: What top needs\n"
    "Version: 2.0\n"
    "Cflags: -I/usr/include -I/opt/dep/include\n"
    "Libs: -L/usr/lib -L/opt/dep/lib -lcommon -ldep\n";

// dep in the first search directory, top in the second.
class TraceFixture : public ::testing::Test {
 protected:
  TraceFixture() {
    one_ = dir_.mkdir("one");
    two_ = dir_.mkdir("two");
    dir_.write("one/dep.qx", kDepFile);
    dir_.write("two/top.qx", kTopFile);
  }

  RunResult run(const Args& args, const Env& extra = {}) const {
    return run_quarnix(args, search_path_env(one_ + ":" + two_, with_default_system_dirs(extra)),
                       dir_.path());
  }

  std::string dep_path() const { return one_ + "/dep.qx"; }
  std::string top_path() const { return two_ + "/top.qx"; }

  std::string scan_trace() const {
    return "Adding virtual 'quarnix' package to list of known packages\n"
           "Scanning directory '" +
           one_ +
           "'\n"
           "File 'dep.qx' appears to be a .qx file\n"
           "Will find package 'dep' in file '" +
           dep_path() +
           "'\n"
           "Scanning directory '" +
           two_ +
           "'\n"
           "File 'top.qx' appears to be a .qx file\n"
           "Will find package 'top' in file '" +
           top_path() + "'\n";
  }

  // Loading dep (after its quiet uninstalled probe) and its verification,
  // which drops its system directories.
  std::string dep_load_trace() const {
    return "Looking for package 'dep'\n"
           "Looking for package 'dep-uninstalled'\n"
           "Reading 'dep' from file '" +
           dep_path() +
           "'\n"
           "Parsing package file '" +
           dep_path() +
           "'\n"
           "  line>Name: Dep\n"
           "  line>Description: What top needs\n"
           "  line>Version: 2.0\n"
           "  line>Cflags: -I/usr/include -I/opt/dep/include\n"
           "  line>Libs: -L/usr/lib -L/opt/dep/lib -lcommon -ldep\n"
           "Path position of 'dep' is 1\n"
           "Adding 'dep' to list of known packages\n"
           "Package dep has -I/usr/include in Cflags\n"
           "Removing -I/usr/include from cflags for dep\n"
           "Package dep has -L /usr/lib in Libs\n"
           "Removing -L /usr/lib from libs for dep\n";
  }

  // Loading top, which loads dep (each after its quiet uninstalled probe),
  // and dep's verification, which drops its system directories.
  std::string load_trace() const {
    return "Looking for package 'top'\n"
           "Looking for package 'top-uninstalled'\n"
           "Reading 'top' from file '" +
           top_path() +
           "'\n"
           "Parsing package file '" +
           top_path() +
           "'\n"
           "  line>prefix=/opt/top\n"
           " Variable declaration, 'prefix' has value '/opt/top'\n"
           "  line>Name: Top\n"
           "  line>Description: The top package\n"
           "  line>Version: 1.0\n"
           "  line>Requires: dep >= 1.0\n"
           "  line>Cflags: -I${prefix}/include -DTOP\n"
           "  line>Libs: -L${prefix}/lib -ltop -lcommon\n"
           "Path position of 'top' is 2\n"
           "Adding 'top' to list of known packages\n"
           "Searching for 'top' requirement 'dep'\n" +
           dep_load_trace();
  }

  // The start-up lines of QUARNIX_DEBUG_SPEW, before the options are read.
  std::string environment_trace() const {
    return "QUARNIX_DEBUG_SPEW variable enabling debug spew\n"
           "Adding directory '" +
           one_ +
           "' from QUARNIX_PATH\n"
           "Adding directory '" +
           two_ +
           "' from QUARNIX_PATH\n"
           "Global variable definition 'qx_sysrootdir' = '/'\n"
           "Global variable definition 'qx_top_builddir' = '$(top_builddir)'\n";
  }

  // Removes the lines for "." and "..", which each scanned directory gives
  // once, in an order of the file system's choosing.
  static std::string without_dot_entries(std::string trace, int scanned_dirs) {
    for (const char* entry : {".", ".."}) {
      const std::string line =
          std::string("Ignoring file '") + entry + "' in search directory; not a .qx file\n";
      int count = 0;
      for (std::size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at)) {
        trace.erase(at, line.size());
        ++count;
      }
      EXPECT_EQ(count, scanned_dirs) << line;
    }
    return trace;
  }

  TempDir dir_;
  std::string one_;
  std::string two_;
};

const char kOutputPolicy[] =
    "Error printing enabled by default due to use of output options besides --exists or "
    "--atleast/exact/max-version. Value of --silence-errors: 0\n"
    "Error printing enabled\n";

const char kCflagsAssembly[] =
    "  pre-remove: top dep\n"
    " post-remove: top dep\n"
    "adding CFLAGS_OTHER string \"-DTOP \"\n"
    "  pre-remove: top dep\n"
    " post-remove: top dep\n"
    " original: top dep\n"
    "   sorted: dep top\n"
    "adding CFLAGS_I string \"-I/opt/dep/include -I/opt/top/include \"\n"
    "returning flags string \"-DTOP -I/opt/dep/include -I/opt/top/include \"\n";

const char kCflags[] = "-DTOP -I/opt/dep/include -I/opt/top/include \n";

TEST_F(TraceFixture, CflagsRunOnStandardError) {
  RunResult result = run({"--debug", "--cflags", "top"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kCflags);
  EXPECT_EQ(without_dot_entries(result.err, 2),
            kOutputPolicy + scan_trace() + load_trace() + kCflagsAssembly);
}

TEST_F(TraceFixture, ErrorsToStdoutKeepsTraceAndOutputInOrder) {
  RunResult result = run({"--debug", "--errors-to-stdout", "--cflags", "top"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(without_dot_entries(result.out, 2),
            kOutputPolicy + scan_trace() + load_trace() + kCflagsAssembly + kCflags);
}

// Requesting dep again finds it in the cache without a trace line; the flag
// walk then meets dep twice, and the two -lcommon end up side by side.
TEST_F(TraceFixture, LibsRunWithARepeatedPackageAndFlag) {
  RunResult result = run({"--debug", "--libs", "top", "dep"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "-L/opt/dep/lib -L/opt/top/lib -ltop -lcommon -ldep \n");
  EXPECT_EQ(without_dot_entries(result.err, 2),
            kOutputPolicy + scan_trace() + load_trace() +
                "  pre-remove: top dep dep\n"
                "Removing duplicate package dep\n"
                " post-remove: top dep\n"
                " original: top dep\n"
                "   sorted: dep top\n"
                "adding LIBS_L string \"-L/opt/dep/lib -L/opt/top/lib \"\n"
                "  pre-remove: top dep dep\n"
                "Removing duplicate package dep\n"
                " post-remove: top dep\n"
                " removing duplicate \"-lcommon\"\n"
                "adding LIBS_OTHER | LIBS_l string \"-ltop -lcommon -ldep \"\n"
                "returning flags string \"-L/opt/dep/lib -L/opt/top/lib -ltop -lcommon "
                "-ldep \"\n");
}

TEST_F(TraceFixture, DebugSpewVariableTracesStartUpToo) {
  RunResult result = run({"top"}, {"QUARNIX_DEBUG_SPEW="});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(without_dot_entries(result.err, 2),
            environment_trace() +
                "no output option set, defaulting to --exists\n"
                "Error printing disabled by default due to use of output options --exists, "
                "--atleast/exact/max-version or no output option at all. Value of "
                "--print-errors: 1\n"
                "Error printing enabled\n" +
                scan_trace() + load_trace());
}

// A missing package: the uninstalled probe stays quiet, the lookup itself
// reports it, and the query run adds its own line.
TEST_F(TraceFixture, MissingPackageBetweenTraceLines) {
  RunResult result = run({"--debug", "--errors-to-stdout", "--modversion", "nosuch", "dep"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(without_dot_entries(result.out, 2),
            std::string(kOutputPolicy) + scan_trace() +
                "Looking for package 'nosuch'\n"
                "Looking for package 'nosuch-uninstalled'\n"
                "Package nosuch was not found in the quarnix search path.\n"
                "Perhaps you should add the directory containing `nosuch.qx'\n"
                "to the QUARNIX_PATH environment variable\n"
                "No package 'nosuch' found\n" +
                dep_load_trace());
}

}  // namespace
