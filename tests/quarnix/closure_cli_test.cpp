// Whole runs over generated package collections: chains, lattices, a dense
// collection with shared requirements, requirement cycles (rings naming each
// other several times, a mutual requirement in the dense collection, a ladder
// of diamonds closed into a cycle, cycles through an uninstalled variant and
// through file names), two files under one key, conflicts that do and do not
// fire. --debug walks every path of every closure (its trace shows them);
// without it the closure is walked meeting each package once. Both must print
// the same and end the same. Then collections with far too many paths for the
// walk over every path, answering under a memory limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "cli_runner.h"
#include "numbered.h"

namespace {

using Names = std::vector<std::string>;

// One package file; every package has its own -I, -D, -L, -l and a
// Libs.private -l, and a version of its own.
struct PackageFixture {
  std::string file;  // path below the scratch directory
  std::string name;
  Names requires_;
  Names requires_private;
  std::string conflicts;
  std::string version = "1.0";
};

std::string joined(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string file_text(const PackageFixture& fixture) {
  const std::string& n = fixture.name;
  std::string text = "prefix=/opt/" + n + "\nName: " + n + "\nVersion: " + fixture.version +
                     "\nDescription: package " + n + "\n";
  if (!fixture.requires_.empty()) text += "Requires: " + joined(fixture.requires_) + "\n";
  if (!fixture.requires_private.empty()) {
    text += "Requires.private: " + joined(fixture.requires_private) + "\n";
  }
  if (!fixture.conflicts.empty()) text += "Conflicts: " + fixture.conflicts + "\n";
  text += "Cflags: -I${prefix}/include -DUSE_" + n + " -pthread\n";
  text += "Libs: -L${prefix}/lib -l" + n + " -pthread\nLibs.private: -l" + n + "_extra -lm\n";
  return text;
}

struct Scenario {
  std::string label;
  std::vector<PackageFixture> packages;
  Names requested;
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.label; }

void write_packages(const TempDir& dir, const Scenario& scenario) {
  for (const PackageFixture& fixture : scenario.packages) {
    dir.write(fixture.file, file_text(fixture));
  }
}

// The two search directories the packages alternate between.
Env search_path(const TempDir& dir) { return search_path_env(dir / "one" + ":" + dir / "two"); }

// Packages alternate between two search directories, so that the order by
// search-path position differs from the dependency order.
PackageFixture in_dirs(std::size_t index, const std::string& name, Names requires_ = {},
                    Names requires_private = {}) {
  std::string dir = index % 2 == 0 ? "one/" : "two/";
  return {dir + name + ".qx", name, std::move(requires_), std::move(requires_private), ""};
}

Scenario chain(std::size_t length) {
  Scenario scenario{"Chain", {}, {"c0"}};
  for (std::size_t i = 0; i < length; ++i) {
    Names next;
    if (i + 1 < length) next = {"c" + std::to_string(i + 1)};
    scenario.packages.push_back(in_dirs(i, "c" + std::to_string(i), next));
  }
  return scenario;
}

// a<i> and b<i> both require a<i+1> and b<i+1>; b<i> requires a<i+1> privately.
Scenario lattice(std::size_t depth) {
  Scenario scenario{"Lattice", {in_dirs(1, "top", {"a0", "b0"})}, {"top"}};
  for (std::size_t i = 0; i < depth; ++i) {
    Names next;
    if (i + 1 < depth) next = {"a" + std::to_string(i + 1), "b" + std::to_string(i + 1)};
    scenario.packages.push_back(in_dirs(i, "a" + std::to_string(i), next));
    Names public_next(next.begin() + (next.empty() ? 0 : 1), next.end());
    Names private_next(next.begin(), next.begin() + (next.empty() ? 0 : 1));
    scenario.packages.push_back(
        in_dirs(i + 1, "b" + std::to_string(i), public_next, private_next));
  }
  return scenario;
}

// Each package requires a few of the later ones, publicly and privately,
// repeats included; four of them are requested, one twice.
Scenario dense(std::size_t size) {
  Scenario scenario{"Dense", {}, {"d3", "d0", "d7", "d3", "d11"}};
  unsigned state = 12345;
  auto next = [&](std::size_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  for (std::size_t i = 0; i < size; ++i) {
    Names requires_, requires_private;
    for (std::size_t n = 0; i + 1 < size && n < 4; ++n) {
      std::string target = "d" + std::to_string(i + 1 + next(size - i - 1));
      (next(3) == 0 ? requires_private : requires_).push_back(target);
    }
    scenario.packages.push_back(in_dirs(next(2), "d" + std::to_string(i), requires_,
                                        requires_private));
  }
  return scenario;
}

Scenario cycles() {
  return {"Cycles",
          {in_dirs(0, "a", {"b"}), in_dirs(1, "b", {"c"}, {"e"}), in_dirs(0, "c", {"a", "c"}),
           in_dirs(1, "d", {"a", "e"}, {"c"}), in_dirs(0, "e", {}, {"d"})},
          {"d", "b", "e"}};
}

// p and q require two different files that both give the key "/x".
Scenario twin_keys() {
  PackageFixture x1{"sub/x.qx", "x1", {}, {}, ""};
  PackageFixture x2{"other/x.qx", "x2", {}, {}, ""};
  return {"TwinKeys",
          {in_dirs(0, "p", {"sub/x.qx", "r"}), in_dirs(1, "q", {"other/x.qx"}),
           in_dirs(0, "r", {"sub/x.qx"}), x1, x2},
          {"p", "q", "sub/x.qx"}};
}

// r0 names r1 four times, r1 names r2, r2 names r0; r1 also requires t
// privately, which requires r2.
Scenario ring_with_repeats() {
  Names r1(4, "r1"), r2(4, "r2"), r0(4, "r0");
  return {"RingWithRepeats",
          {in_dirs(0, "r0", r1), in_dirs(1, "r1", r2, {"t"}), in_dirs(0, "r2", r0),
           in_dirs(1, "t", {"r2"})},
          {"r1", "r0"}};
}

// The dense collection with one mutual requirement: a package that another
// requires requires it back.
Scenario dense_with_mutual(std::size_t size) {
  Scenario scenario = dense(size);
  scenario.label = "DenseWithMutual";
  PackageFixture& low = scenario.packages[size / 2];
  PackageFixture& high = scenario.packages[3];
  high.requires_.push_back(low.name);
  low.requires_.push_back(high.name);
  return scenario;
}

// u requires v, whose uninstalled variant is preferred and requires u.
Scenario cycle_through_uninstalled() {
  PackageFixture variant = in_dirs(1, "v-uninstalled", {"u"}, {"w"});
  return {"CycleThroughUninstalled",
          {in_dirs(0, "u", {"v", "w"}), in_dirs(0, "v"), variant, in_dirs(1, "w", {"v"})},
          {"u", "v-uninstalled", "w"}};
}

// p requires the file sub/q.qx, which requires p and, by file name, itself.
Scenario cycle_through_file_names() {
  PackageFixture q{"sub/q.qx", "q", {"p", "sub/q.qx"}, {}, ""};
  return {"CycleThroughFileNames", {in_dirs(0, "p", {"sub/q.qx", "s"}), q, in_dirs(1, "s", {"p"})},
          {"p", "sub/q.qx"}};
}

// top requires a0 and b0; a<i> and b<i> both require a<i+1> and b<i+1>; the
// last level requires bottom, which requires top.
Scenario closed_ladder(std::size_t levels) {
  Scenario scenario{"ClosedLadder", {in_dirs(1, "top", {"a0", "b0"})}, {"top"}};
  for (std::size_t i = 0; i < levels; ++i) {
    Names next = {"bottom"};
    if (i + 1 < levels) next = {numbered("a", i + 1), numbered("b", i + 1)};
    scenario.packages.push_back(in_dirs(i, numbered("a", i), next));
    scenario.packages.push_back(in_dirs(i + 1, numbered("b", i), next));
  }
  scenario.packages.push_back(in_dirs(0, "bottom", {"top"}));
  return scenario;
}

// top's closure reaches s along two paths; top conflicts with s >= 2.
Scenario conflict(const std::string& label, const std::string& conflicts) {
  PackageFixture top = in_dirs(0, "top", {"q", "r"}, {"t"});
  top.conflicts = conflicts;
  PackageFixture s = in_dirs(1, "s");
  s.version = "2.1";
  return {label,
          {top, in_dirs(1, "q", {"s"}), in_dirs(0, "r", {"s", "q"}), s, in_dirs(0, "t", {"r"})},
          {"top"}};
}

std::vector<Scenario> scenarios() {
  return {chain(150),
          lattice(10),
          dense(30),
          cycles(),
          ring_with_repeats(),
          dense_with_mutual(30),
          cycle_through_uninstalled(),
          cycle_through_file_names(),
          closed_ladder(8),
          twin_keys(),
          conflict("ConflictFires", "nothing, s >= 2, q"),
          conflict("ConflictThroughPrivate", "t"),
          conflict("ConflictQuiet", "s < 2, q > 1.0, nothing")};
}

class ClosureRun : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    write_packages(dir_, GetParam());
    dir_.mkdir("one");
    dir_.mkdir("two");
  }

  RunResult run(const Args& options, bool debug) const {
    Args args = options;
    if (debug) args.insert(args.begin(), "--debug");
    args.insert(args.end(), GetParam().requested.begin(), GetParam().requested.end());
    return run_quarnix(args, search_path(dir_), dir_.path(), RunOptions{0, 120, "", ""});
  }

 private:
  TempDir dir_;
};

TEST_P(ClosureRun, DebugAndPlainRunsPrintTheSame) {
  const std::vector<Args> queries = {{"--cflags", "--libs"},
                                     {"--static", "--libs"},
                                     {"--static", "--cflags", "--libs"},
                                     {"--cflags-only-I"},
                                     {"--libs-only-l"},
                                     {"--libs-only-L", "--static"},
                                     {"--exists"},
                                     {"--print-errors", "--exists"}};
  for (const Args& query : queries) {
    SCOPED_TRACE(query.front() + (query.size() > 1 ? " " + query[1] : ""));
    RunResult plain = run(query, false);
    RunResult traced = run(query, true);
    EXPECT_EQ(plain.status, traced.status);
    EXPECT_EQ(plain.out, traced.out);
    // The trace comes first; a failure's message closes both.
    EXPECT_TRUE(traced.err.ends_with(plain.err)) << plain.err;
    if (GetParam().label.starts_with("Conflict")) continue;
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Collections, ClosureRun, ::testing::ValuesIn(scenarios()), CaseLabel());

// The outcome of the conflict scenarios, and the order of the closure in a
// collection where two files share one key.
TEST(ClosureRunResult, ConflictsAndTwinKeys) {
  struct Case {
    Scenario scenario;
    Args options;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {conflict("", "nothing, s >= 2, q"),
       {"--cflags"},
       1,
       "",
       "Version 2.1 of s creates a conflict.\n(s >= 2 conflicts with top 1.0)\n"},
      {conflict("", "t"),
       {"--cflags-only-other"},
       1,
       "",
       "Version 1.0 of t creates a conflict.\n(t (any) (any) conflicts with top 1.0)\n"},
      // Requires.private is not read for dynamic linking
      {conflict("", "t"), {"--libs-only-l"}, 0, "-ltop -lr -lq -ls \n", ""},
      {conflict("", "s < 2, q > 1.0, nothing"), {"--libs-only-l"}, 0, "-ltop -lr -lq -ls \n", ""},
      {twin_keys(), {"--libs-only-l"}, 0, "-lp -lr -lq -lx1 \n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    write_packages(dir, c.scenario);
    Args args = c.options;
    args.insert(args.end(), c.scenario.requested.begin(), c.scenario.requested.end());
    RunResult result = run_quarnix(args, search_path(dir), dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// Forty levels have about 2^40 paths: only a walk that meets each package
// once gets through them (the timeout only catches a hang).
TEST(ClosureRunResult, DeepLatticeIsWalkedOncePerPackage) {
  const std::size_t depth = 40;
  TempDir dir;
  std::string expected = "-ltop ";
  write_packages(dir, lattice(depth));
  for (std::size_t i = 0; i < depth; ++i) {
    expected += "-la" + std::to_string(i) + " -lb" + std::to_string(i) + " ";
  }
  RunResult result = run_quarnix({"--libs-only-l", "--static", "top"}, search_path(dir), dir.path(),
                                 RunOptions{0, 60, "", ""});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  std::string with_private;
  for (std::size_t at = 0; at < expected.size();) {
    std::size_t end = expected.find(' ', at);
    std::string flag = expected.substr(at, end - at);
    with_private += flag + " " + flag + "_extra -lm ";
    at = end + 1;
  }
  EXPECT_EQ(result.out, with_private + "\n");
}

// Collections whose closures have far more paths than any walk over every
// path could take, each answering at once within a small memory limit: a
// ladder of 40 diamonds closed into a cycle (2^40 paths), rings of four and
// five packages each naming the next 300 times (300^5), 200 packages that
// all require each other (199! from each). AddressSanitizer needs more
// address space than the limit leaves, so its build runs them without it.
TEST(ClosureRunResult, CyclesWithTooManyPathsAnswerAtOnce) {
  struct Case {
    Scenario scenario;
    Args options;
    std::string out;
  };
  std::vector<Case> cases;
  std::string ladder_libs = "-ltop ";
  for (int i = 0; i < 40; ++i) ladder_libs += "-l" + numbered("a", i) + " -l" + numbered("b", i) + " ";
  cases.push_back({closed_ladder(40), {"--libs-only-l"}, ladder_libs + "-lbottom \n"});
  for (int members : {4, 5}) {
    Scenario ring{"Ring", {}, {"c0"}};
    std::string cflags;
    for (int i = 0; i < members; ++i) {
      ring.packages.push_back(in_dirs(i, numbered("c", i), Names(300, numbered("c", (i + 1) % members))));
      cflags += "-DUSE_" + numbered("c", i) + " -pthread ";
    }
    cases.push_back({ring, {"--cflags-only-other"}, cflags + "\n"});
  }
  Scenario all{"AllRequireEachOther", {}, {"k0"}};
  std::string all_libs = "-lk0 ";
  for (int i = 0; i < 200; ++i) {
    Names others;
    for (int j = 0; j < 200; ++j) {
      if (j != i) others.push_back(numbered("k", j));
    }
    all.packages.push_back(in_dirs(i, numbered("k", i), others));
    if (i > 0) all_libs += "-l" + numbered("k", 200 - i) + " ";
  }
  cases.push_back({all, {"--libs-only-l"}, all_libs + "\n"});
  RunOptions options{0, 60, "", ""};
#if !defined(__SANITIZE_ADDRESS__)
  options.address_space_bytes = std::size_t{64} << 20;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario.label);
    TempDir dir;
    write_packages(dir, c.scenario);
    Args args = c.options;
    args.insert(args.end(), c.scenario.requested.begin(), c.scenario.requested.end());
    RunResult result = run_quarnix(args, search_path(dir), dir.path(), options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.out);
  }
}

}  // namespace
