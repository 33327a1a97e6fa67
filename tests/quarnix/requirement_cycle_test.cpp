// Requirement cycles meet a package that is still being loaded: it is in the
// cache but not verified yet, and may lack fields that its own verification
// will report. Checking it early must neither crash nor report the wrong
// package.
#include <gtest/gtest.h>

#include <ostream>

#include "case_names.h"
#include "cli_runner.h"

namespace {

struct CycleCase {
  const char* label;
  const char* a_file;
  const char* b_file;
  int status;
  const char* err;
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.label; }

class RequirementCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(RequirementCycle, EndsWithTheRightMessage) {
  const CycleCase& c = GetParam();
  TempDir dir;
  dir.write("a.qx", c.a_file);
  dir.write("b.qx", c.b_file);
  RunResult run = run_quarnix({"--cflags", "a"}, search_path_env(dir.path()), dir.path());
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, c.status == 0 ? "\n" : "");
  EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequirementCycle,
    testing::Values(
        // b checks a's version while a is still loading; a has none, and its
        // own verification says so once b is done.
        CycleCase{"VersionlessPackageRequiredBack", "Name: a\nDescription: a\nRequires: b >= 1\n",
                  "Name: b\nDescription: b\nVersion: 1\nRequires: a >= 2\n", 1,
                  "Package 'a' has no Version: field\n"},
        // A versioned conflict cannot be judged without a version either.
        CycleCase{"VersionlessPackageInConflict", "Name: a\nDescription: a\nRequires: b\n",
                  "Name: b\nDescription: b\nVersion: 1\nRequires: a\nConflicts: a < 3\n", 1,
                  "Package 'a' has no Version: field\n"},
        // With versions everywhere the cycle loads normally.
        CycleCase{"VersionedCycle", "Name: a\nDescription: a\nVersion: 2\nRequires: b >= 1\n",
                  "Name: b\nDescription: b\nVersion: 1\nRequires: a >= 2\n", 0, ""}),
    CaseLabel());

}  // namespace
