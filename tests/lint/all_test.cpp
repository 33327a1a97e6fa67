// quarnix-lint --all against one run per package: over seeded random sets
// of package files (requirements by name, by path and by a path through a
// link, cycles, also through file names, unmet versions, conflicts, missing
// packages, files quarnix cannot read), the
// findings of --all are, file by file, the findings of checking each
// package on its own, and the status is the worst of theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "numbered.h"

namespace {

RunResult lint(const std::vector<std::string>& args, const TempDir& dir) {
  RunOptions options;
  options.program = QUARNIX_LINT_BINARY;
  options.timeout_seconds = 60;
  Env env = {"QUARNIX_PATH=" + dir.path(), "QUARNIX_LIBDIR=", "CC=/nonexistent/cc"};
  return run_quarnix(args, env, dir.path(), options);
}

class RandomSet {
 public:
  explicit RandomSet(unsigned seed) : random_(seed), count_(pick(4, 12)) {}

  int count() const { return count_; }

  // The file of package i.
  std::string file(int i, const TempDir& dir) {
    std::string text = "Name: " + numbered("p", i) + "\n";
    if (!chance(5)) text += "Version: " + std::to_string(version(i)) + "\n";
    text += "Description: package " + std::to_string(i) + "\n";
    if (chance(5)) text += "Cflags: ${undefined}\n";
    if (chance(4)) text += "Name: again\n";
    text += list("Requires", i, dir);
    text += list("Requires.private", i, dir);
    if (chance(15)) text += "Conflicts: " + numbered("p", other(i)) + " >= 2\n";
    text += "Cflags: -DP" + std::to_string(i) + "\nLibs: -L/usr/lib -lp" + std::to_string(i) + "\n";
    return text;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  int other(int i) { return (i + pick(1, count_ - 1)) % count_; }
  int version(int i) const { return 1 + i % 3; }

  std::string requirement(int i, const TempDir& dir) {
    if (chance(4)) return "nosuch";
    int j = chance(30) ? pick(i, count_ - 1) : other(i);  // mostly down the list, some cycles
    std::string file = numbered("p", j) + ".qx";
    int form = pick(1, 100);
    std::string name = form <= 10   ? dir / file
                       : form <= 20 ? "${qxfiledir}/self/" + file  // "self" links to "."
                                    : numbered("p", j);
    if (chance(15)) name += chance(50) ? " >= 2" : " < 2";
    return name;
  }

  std::string list(const char* field, int i, const TempDir& dir) {
    int entries = pick(0, 3);
    if (entries == 0) return "";
    std::string text = std::string(field) + ":";
    for (int k = 0; k < entries; ++k) text += (k ? ", " : " ") + requirement(i, dir);
    return text + "\n";
  }

  std::mt19937 random_;
  int count_;
};

TEST(LintAll, EqualsOneRunPerPackage) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    dir.write_tree({{"self", ".", true}});
    RandomSet set(seed);
    std::map<std::string, std::string> names_by_path;  // ordered as the report sorts files
    for (int i = 0; i < set.count(); ++i) {
      std::string name = numbered("p", i);
      names_by_path[dir.write(name + ".qx", set.file(i, dir))] = name;
    }
    std::string expected;
    int expected_status = 0;
    for (const auto& [path, name] : names_by_path) {
      RunResult one = lint({name}, dir);
      ASSERT_TRUE(one.status == 0 || one.status == 1) << name << ": " << one.err;
      expected += one.out;
      expected_status = std::max(expected_status, one.status);
    }
    RunResult all = lint({"--all"}, dir);
    EXPECT_EQ(all.out, expected);
    EXPECT_EQ(all.status, expected_status);
    EXPECT_EQ(all.err, "");
  }
}

}  // namespace
