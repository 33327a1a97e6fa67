// A harness runs start-up and the query run several times in one process:
// after reset_quarnix_state each run behaves as in a fresh process.
#include "process_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "cli.h"
#include "fixtures.h"
#include "loader.h"
#include "query.h"
#include "registry.h"
#include "search_path.h"

namespace {

// The exit status and captured standard output of one run; standard error is not captured here.
struct InProcessRun {
  int status;
  std::string out;
};

// Stands in for main: builds argv, starts up, then runs the query unless start-up has already
// settled the exit status. The pointers in argv lead into the strings of args, so args must not
// change once they are taken. The closing null entry is not part of the count passed on.
InProcessRun run_in_process(std::vector<std::string> args) {
  args.insert(args.begin(), "quarnix");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  StartUp start = start_up(static_cast<int>(args.size()), argv.data());
  int status = start.exit_status ? *start.exit_status : run_query(start.package_args);
  fflush(stdout);
  return {status, testing::internal::GetCapturedStdout()};
}

TEST(ProcessState, ResetLetsTheSameProcessRunAgain) {
  TempDir dir;
  dir.write("qx/a.qx", "x=1\nName: a\nVersion: 1.0\nDescription: A\nRequires: b\nCflags: -DA\n");
  dir.write("qx/b.qx", "Name: b\nVersion: 2.0\nDescription: B\nCflags: -I/b\n");
  setenv("QUARNIX_PATH", (dir / "qx").c_str(), 1);
  setenv("QUARNIX_LIBDIR", "", 1);

  InProcessRun first = run_in_process({"--cflags", "a"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "-DA -I/b \n");

  // Without the reset, b would still be the 2.0 loaded as a requirement of a, and the --cflags
  // request would still be set.
  reset_quarnix_state();
  dir.write("qx/b.qx", "Name: b\nVersion: 3.0\nDescription: B\n");
  InProcessRun second = run_in_process({"--modversion", "b"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "3.0\n");

  reset_quarnix_state();
  InProcessRun third = run_in_process({"--print-variables", "a"});
  EXPECT_EQ(third.status, 0);
  EXPECT_EQ(third.out, "x\n");
  reset_quarnix_state();
  // The environment outlives the test, while the directory it names goes away with dir.
  unsetenv("QUARNIX_PATH");
  unsetenv("QUARNIX_LIBDIR");
}

TEST(ProcessState, ForgettingLoadedPackagesKeepsTheIndex) {
  TempDir dir;
  std::string path = dir.write("qx/a.qx", "Name: a\nVersion: 1.0\nDescription: A\n");
  reset_quarnix_state();
  add_search_dir(dir / "qx");
  package_init();
  Package* first = get_package("a");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first->version, "1.0");

  dir.write("qx/a.qx", "Name: a\nVersion: 2.0\nDescription: A\n");
  dir.write("qx/new.qx", "Name: new\nVersion: 1\nDescription: N\n");
  forget_loaded_packages();
  EXPECT_EQ(find_loaded_package("a"), nullptr);
  // The virtual package has no file to be read from again, so it must be present right after the
  // call.
  ASSERT_NE(find_loaded_package("quarnix"), nullptr);
  EXPECT_EQ(*find_loaded_package("quarnix")->version, QUARNIX_VERSION);
  EXPECT_STREQ(package_locations().lookup("a"), path.c_str());
  EXPECT_EQ(package_locations().lookup("new"), nullptr);  // the directory is not scanned again
  Package* second = get_package("a");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*second->version, "2.0");
  reset_quarnix_state();
}

}  // namespace
