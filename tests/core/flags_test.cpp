// Flag assembly over hand-built package records: the closure walk, the
// removal of repeated packages, the order by search-path position, the
// selection of flags by kind, the collapse of repeated flags, the rendering
// with a sysroot and the four sections of packages_get_flags.
#include "flags.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "closure.h"
#include "diagnostics.h"
#include "numbered.h"
#include "package.h"
#include "switches.h"

namespace {

using Keys = std::vector<std::string>;

// Sorts by prefix alone, which is enough for the texts used here. Tests that need a kind at odds
// with its text build the Flag directly.
Flag cflag(const std::string& text) {
  return {text.starts_with("-I") ? CFLAGS_I : CFLAGS_OTHER, text};
}

Flag lib(const std::string& text) {
  if (text.starts_with("-l")) return {LIBS_l, text};
  if (text.starts_with("-L")) return {LIBS_L, text};
  return {LIBS_OTHER, text};
}

// Packages by key, with requirement lists shaped as the loader shapes them.
class Graph {
 public:
  // The returned reference stays valid while the graph lives: the package sits on the heap, and
  // growth of the vector moves only the owning pointers.
  Package& add(const std::string& key, int position = 0, std::vector<Flag> cflags = {},
               std::vector<Flag> libs = {}) {
    auto package = std::make_unique<Package>();
    package->key = key;
    package->path_position = position;
    package->cflags = std::move(cflags);
    package->libs = std::move(libs);
    // Taken before the move below, which leaves the local pointer null.
    Package& added = *package;
    packages_.push_back(std::move(package));
    // Adding a key again points the map at the newer package, while the older one remains owned by
    // packages_.
    by_key_[key] = &added;
    return added;
  }

  // requires_ is the public list; requires_private the private one followed
  // by the public one.
  void require(const std::string& key, const Keys& names, const Keys& private_names = {}) {
    // Every key named here must have been added before, since at() throws for an unknown one. For
    // require("alpha", {"beta"}, {"gamma"}) requires_ becomes beta, and requires_private becomes
    // gamma, beta.
    Package& package = *by_key_.at(key);
    package.requires_ = list(names);
    package.requires_private = list(private_names);
    package.requires_private.insert(package.requires_private.end(), package.requires_.begin(),
                                    package.requires_.end());
  }

  // Keeps the order and the repeats of the keys, so a test can request the same package twice.
  std::vector<Package*> list(const Keys& keys) const {
    std::vector<Package*> packages;
    for (const std::string& key : keys) packages.push_back(by_key_.at(key));
    return packages;
  }

  // The walk marks packages on its current path to detect cycles. A mark left behind would make a
  // later walk skip that package, so the tests expect none once a walk has ended.
  bool any_in_chain() const {
    for (const auto& package : packages_) {
      if (package->in_requires_chain) return true;
    }
    return false;
  }

 private:
  // Owns the packages; by_key_ only points at them. Moving a Graph leaves the packages where they
  // are, so the pointers in the map still hold in a graph returned by value.
  std::vector<std::unique_ptr<Package>> packages_;
  std::map<std::string, Package*> by_key_;
};

// A template because the walk fills a deque while the other functions work on vectors.
template <typename List>
Keys keys_of(const List& packages) {
  Keys keys;
  for (const Package* package : packages) keys.push_back(package->key.str());
  return keys;
}

std::vector<std::string> texts_of(const std::vector<PlacedFlag>& flags) {
  std::vector<std::string> texts;
  for (const PlacedFlag& placed : flags) texts.push_back(placed.flag->text.str());
  return texts;
}

// The flags as a list, of no package.
std::vector<PlacedFlag> pointers(const std::vector<Flag>& flags) {
  // The result points into the argument, so the vector of flags has to outlive it; a temporary
  // would leave dangling pointers. The package is null because these flags belong to none.
  std::vector<PlacedFlag> list;
  for (const Flag& flag : flags) list.push_back({&flag, nullptr});
  return list;
}

// Saves the switches that flag assembly reads and restores them afterwards.
class FlagAssembly : public ::testing::Test {
 protected:
  // The switches are globals shared by all tests in the process. Each test starts without trace,
  // without sysroot and with private libraries ignored, and sets whatever else it needs.
  void SetUp() override {
    saved_debug_ = want_debug_spew;
    saved_stdout_errors_ = want_stdout_errors;
    saved_sysroot_ = switches.qxsysrootdir;
    saved_private_libs_ = switches.loading.ignore_private_libs;
    want_debug_spew = FALSE;
    want_stdout_errors = FALSE;
    switches.qxsysrootdir.reset();
    switches.loading.ignore_private_libs = true;
  }

  void TearDown() override {
    want_debug_spew = saved_debug_;
    want_stdout_errors = saved_stdout_errors_;
    switches.qxsysrootdir = saved_sysroot_;
    switches.loading.ignore_private_libs = saved_private_libs_;
  }

  // The debug trace that action writes.
  template <typename Action>
  std::string traced(Action action) {
    // Tracing is on only while the action runs, so the capture holds nothing from the setup of a
    // test. The switch goes off again at the end, which keeps later calls quiet.
    want_debug_spew = TRUE;
    testing::internal::CaptureStderr();
    action();
    std::string trace = testing::internal::GetCapturedStderr();
    want_debug_spew = FALSE;
    return trace;
  }

 private:
  gboolean saved_debug_ = FALSE;
  gboolean saved_stdout_errors_ = FALSE;
  std::optional<std::string> saved_sysroot_;
  bool saved_private_libs_ = true;
};

// alpha was found in the second search directory and requires beta, found
// in the first.
void add_alpha_and_beta(Graph& graph) {
  // Positions 2 and 1 make the search-path order the reverse of the dependency order, so a section
  // that used the wrong one would show it. Both packages carry -pthread, which becomes adjacent
  // once the -I flags are left out.
  graph.add("alpha", 2, {cflag("-I/opt/alpha/include"), cflag("-DUSE_ALPHA"), cflag("-pthread")},
            {lib("-L/opt/alpha/lib"), lib("-lalpha")});
  graph.add("beta", 1, {cflag("-pthread"), cflag("-I/opt/beta/include")},
            {lib("-L/opt/beta/lib"), lib("-lbeta"), lib("-lm")});
  graph.require("alpha", {"beta"});
}

// The sections come out in a fixed order: other compiler flags, -I, -L, then the remaining linker
// flags. The -I and -L sections put beta (position 1) before alpha (position 2), while the others
// keep alpha before beta.
TEST_F(FlagAssembly, SectionsOfAlphaAndBeta) {
  struct Case {
    std::uint8_t mask;
    std::optional<std::string> sysroot;
    std::string expected;
  };
  // Each flag is followed by a blank, the last one too, and a mask that selects nothing gives an
  // empty string. An empty sysroot renders like an absent one, and a set one alters only the -I
  // and -L flags.
  const std::vector<Case> cases = {
      {CFLAGS_ANY, {}, "-DUSE_ALPHA -pthread -I/opt/beta/include -I/opt/alpha/include "},
      {CFLAGS_OTHER, {}, "-DUSE_ALPHA -pthread "},
      {CFLAGS_I, {}, "-I/opt/beta/include -I/opt/alpha/include "},
      {LIBS_ANY, {}, "-L/opt/beta/lib -L/opt/alpha/lib -lalpha -lbeta -lm "},
      {LIBS_L, {}, "-L/opt/beta/lib -L/opt/alpha/lib "},
      {LIBS_l, {}, "-lalpha -lbeta -lm "},
      {LIBS_OTHER, {}, ""},
      {LIBS_ANY | CFLAGS_ANY,
       {},
       "-DUSE_ALPHA -pthread -I/opt/beta/include -I/opt/alpha/include -L/opt/beta/lib "
       "-L/opt/alpha/lib -lalpha -lbeta -lm "},
      {0, {}, ""},
      {CFLAGS_ANY, "/sr", "-DUSE_ALPHA -pthread -I/sr/opt/beta/include -I/sr/opt/alpha/include "},
      {LIBS_ANY, "/sr", "-L/sr/opt/beta/lib -L/sr/opt/alpha/lib -lalpha -lbeta -lm "},
      {CFLAGS_ANY, "", "-DUSE_ALPHA -pthread -I/opt/beta/include -I/opt/alpha/include "},
  };
  Graph graph;
  add_alpha_and_beta(graph);
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask) + " sysroot " + c.sysroot.value_or("(none)"));
    switches.qxsysrootdir = c.sysroot;
    EXPECT_EQ(packages_get_flags(graph.list({"alpha"}), c.mask), c.expected);
  }
}

// Each section does its own walk and removal, hence the two pre-remove and post-remove pairs. Only
// the -I section goes on to sort, so the original and sorted lines appear once.
TEST_F(FlagAssembly, TraceOfTheCompilerSections) {
  Graph graph;
  add_alpha_and_beta(graph);
  std::string trace = traced([&] { packages_get_flags(graph.list({"alpha"}), CFLAGS_ANY); });
  EXPECT_EQ(trace,
            "  pre-remove: alpha beta\n"
            " post-remove: alpha beta\n"
            " removing duplicate \"-pthread\"\n"
            "adding CFLAGS_OTHER string \"-DUSE_ALPHA -pthread \"\n"
            "  pre-remove: alpha beta\n"
            " post-remove: alpha beta\n"
            " original: alpha beta\n"
            "   sorted: beta alpha\n"
            "adding CFLAGS_I string \"-I/opt/beta/include -I/opt/alpha/include \"\n"
            "returning flags string \"-DUSE_ALPHA -pthread -I/opt/beta/include "
            "-I/opt/alpha/include \"\n");
}

// The -l flags and the other linker flags share one section, so that their relative order within a
// package survives. LIBS_ANY therefore gives two sections, and only the -L one is sorted.
TEST_F(FlagAssembly, TraceOfTheLinkerSections) {
  Graph graph;
  add_alpha_and_beta(graph);
  std::string trace = traced([&] { packages_get_flags(graph.list({"alpha"}), LIBS_ANY); });
  EXPECT_EQ(trace,
            "  pre-remove: alpha beta\n"
            " post-remove: alpha beta\n"
            " original: alpha beta\n"
            "   sorted: beta alpha\n"
            "adding LIBS_L string \"-L/opt/beta/lib -L/opt/alpha/lib \"\n"
            "  pre-remove: alpha beta\n"
            " post-remove: alpha beta\n"
            "adding LIBS_OTHER | LIBS_l string \"-lalpha -lbeta -lm \"\n"
            "returning flags string \"-L/opt/beta/lib -L/opt/alpha/lib -lalpha -lbeta -lm \"\n");
}

// The walk over a requirement graph, the packages that stay after the
// repeats are removed, and what the walk traces.
struct ClosureCase {
  std::string label;
  std::vector<std::pair<std::string, Keys>> requires_;  // public requirements by key
  std::vector<std::pair<std::string, Keys>> private_;   // private requirements by key
  Keys requested;
  bool include_private;
  // The result of the walk with its repeats: a package appears once for each path that reaches it.
  Keys walk;
  // The walk after the removal of repeats, where the last occurrence of each key stays.
  Keys kept;
  // Holds a line for each requirement that was skipped because it was already on the current path;
  // it is empty when the graph has no cycle.
  std::string walk_trace;
};

void PrintTo(const ClosureCase& c, std::ostream* os) { *os << c.label; }

// In Diamond the walk gives top, left, base, right, base. Dropping the earlier base leaves top,
// left, right, base, so that base follows both packages that need it, the order a linker wants for
// static libraries. A cycle ends at the package already on the path: alpha and beta requiring each
// other give alpha, beta and one trace line. A repeat outside the current path is no cycle and is
// expanded again.
std::vector<ClosureCase> closure_cases() {
  return {
      {"EveryPathIsExpanded",
       {{"alpha", {"gamma", "beta"}}, {"beta", {"gamma"}}},
       {},
       {"alpha"},
       false,
       {"alpha", "gamma", "beta", "gamma"},
       {"alpha", "beta", "gamma"},
       ""},
      {"RequirementRequestedFirst",
       {{"alpha", {"beta"}}},
       {},
       {"beta", "alpha"},
       false,
       {"beta", "alpha", "beta"},
       {"alpha", "beta"},
       ""},
      {"CycleIsCutWhereItMeetsTheChain",
       {{"alpha", {"beta"}}, {"beta", {"alpha"}}},
       {},
       {"alpha"},
       false,
       {"alpha", "beta"},
       {"alpha", "beta"},
       "Package alpha already in requires chain, skipping\n"},
      {"LongerCycle",
       {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}},
       {},
       {"b"},
       false,
       {"b", "c", "a"},
       {"b", "c", "a"},
       "Package b already in requires chain, skipping\n"},
      {"PackageRequiringItself",
       {{"alpha", {"alpha", "beta"}}},
       {},
       {"alpha"},
       false,
       {"alpha", "beta"},
       {"alpha", "beta"},
       "Package alpha already in requires chain, skipping\n"},
      {"SamePackageRequestedTwice",
       {{"alpha", {"beta"}}},
       {},
       {"alpha", "alpha"},
       false,
       {"alpha", "beta", "alpha", "beta"},
       {"alpha", "beta"},
       ""},
      {"Diamond",
       {{"top", {"left", "right"}}, {"left", {"base"}}, {"right", {"base"}}},
       {},
       {"top"},
       false,
       {"top", "left", "base", "right", "base"},
       {"top", "left", "right", "base"},
       ""},
      {"PrivateRequirementsWalkedFirst",
       {{"alpha", {"beta"}}},
       {{"alpha", {"gamma"}}},
       {"alpha"},
       true,
       {"alpha", "gamma", "beta"},
       {"alpha", "gamma", "beta"},
       ""},
      {"PrivateRequirementsLeftOut",
       {{"alpha", {"beta"}}},
       {{"alpha", {"gamma"}}},
       {"alpha"},
       false,
       {"alpha", "beta"},
       {"alpha", "beta"},
       ""},
      {"PackageRequiredPubliclyAndPrivately",
       {{"alpha", {"beta"}}},
       {{"alpha", {"beta"}}},
       {"alpha"},
       true,
       {"alpha", "beta", "beta"},
       {"alpha", "beta"},
       ""},
      {"NothingRequested", {}, {}, {}, true, {}, {}, ""},
  };
}

// Adds the case parameter to the fixture, so the parameterized tests also get the saved switches
// and traced().
class Closure : public FlagAssembly, public ::testing::WithParamInterface<ClosureCase> {
 protected:
  // Every key of the case, each with the flags -D<key> and -l<key>.
  Graph build() const {
    const ClosureCase& c = GetParam();
    Graph graph;
    std::map<std::string, std::pair<Keys, Keys>> edges;
    // try_emplace leaves an existing entry alone, so noting a key a second time keeps the
    // requirements already stored for it.
    auto note = [&](const std::string& key) { edges.try_emplace(key); };
    for (const auto& [key, names] : c.requires_) {
      note(key);
      edges[key].first = names;
      for (const std::string& name : names) note(name);
    }
    for (const auto& [key, names] : c.private_) {
      note(key);
      edges[key].second = names;
      for (const std::string& name : names) note(name);
    }
    for (const std::string& key : c.requested) note(key);
    // All packages are added before any requirement is set, because require looks up every name
    // and a cycle leaves no order in which each package could follow its requirements.
    for (const auto& [key, lists] : edges)
      graph.add(key, 0, {cflag("-D" + key)}, {lib("-l" + key)});
    for (const auto& [key, lists] : edges) graph.require(key, lists.first, lists.second);
    return graph;
  }
};

TEST_P(Closure, WalkAndRemovalOfRepeats) {
  const ClosureCase& c = GetParam();
  Graph graph = build();
  std::vector<Package*> requested = graph.list(c.requested);
  std::deque<Package*> walk;
  std::string trace = traced([&] {
    // recursive_fill_list puts its packages at the front, so the requested ones are walked from
    // last to first. For beta, alpha the walk of alpha gives alpha, beta; the walk of beta then
    // goes before it, giving beta, alpha, beta.
    for (auto it = requested.rbegin(); it != requested.rend(); ++it) {
      recursive_fill_list(*it, c.include_private, walk);
    }
  });
  EXPECT_EQ(keys_of(walk), c.walk);
  EXPECT_EQ(trace, c.walk_trace);
  EXPECT_FALSE(graph.any_in_chain());
  // The walk needs a deque for its insertions at the front, while the removal takes a vector.
  std::vector<Package*> walked(walk.begin(), walk.end());
  EXPECT_EQ(keys_of(package_list_strip_duplicates(walked)), c.kept);
}

// Other compiler flags follow the walk with private requirements, the -l
// flags the walk that private libraries being off chooses.
TEST_P(Closure, FlagsFollowTheKeptOrder) {
  const ClosureCase& c = GetParam();
  Graph graph = build();
  std::string expected;
  // With kept packages alpha, gamma, beta and private requirements included, the expected text is
  // "-Dalpha -Dgamma -Dbeta ".
  for (const std::string& key : c.kept) expected += (c.include_private ? "-D" : "-l") + key + " ";
  switches.loading.ignore_private_libs = true;
  // The mask picks which of the two walks is tested, since with private libraries ignored -l flags
  // skip the private requirements and compiler flags still follow them.
  std::uint8_t mask = c.include_private ? CFLAGS_OTHER : LIBS_l;
  EXPECT_EQ(packages_get_flags(graph.list(c.requested), mask), expected);
  EXPECT_FALSE(graph.any_in_chain());
}

INSTANTIATE_TEST_SUITE_P(Walks, Closure, ::testing::ValuesIn(closure_cases()), CaseLabel());

// The switch affects linker flags only. With private libraries on, the walk is alpha, gamma, beta:
// the -l flags keep that order, while positions 3, 1 and 2 sort the -L flags into gamma, beta,
// alpha. The compiler flags are the same in both states.
TEST_F(FlagAssembly, PrivateLibrariesCountOnlyWhenEnabled) {
  Graph graph;
  graph.add("alpha", 3, {cflag("-DALPHA")}, {lib("-L/a"), lib("-lalpha")});
  graph.add("beta", 2, {cflag("-DBETA")}, {lib("-L/b"), lib("-lbeta")});
  graph.add("gamma", 1, {cflag("-DGAMMA")}, {lib("-L/g"), lib("-lgamma")});
  graph.require("alpha", {"beta"}, {"gamma"});
  std::vector<Package*> requested = graph.list({"alpha"});

  switches.loading.ignore_private_libs = true;
  EXPECT_EQ(packages_get_flags(requested, LIBS_ANY), "-L/b -L/a -lalpha -lbeta ");
  EXPECT_EQ(packages_get_flags(requested, CFLAGS_OTHER), "-DALPHA -DGAMMA -DBETA ");
  switches.loading.ignore_private_libs = false;
  EXPECT_EQ(packages_get_flags(requested, LIBS_ANY), "-L/g -L/b -L/a -lalpha -lgamma -lbeta ");
  EXPECT_EQ(packages_get_flags(requested, CFLAGS_OTHER), "-DALPHA -DGAMMA -DBETA ");
}

// The list foo, bar, foo, baz, bar is scanned from its end, so the later bar and foo stay and the
// earlier ones go. That is why the trace names bar before foo. The pointer check shows that the
// second foo object survived, which the keys alone could not tell.
TEST_F(FlagAssembly, RepeatsAreRemovedByKeyFromTheBack) {
  Graph graph;
  Package& first = graph.add("foo");
  graph.add("bar");
  graph.add("baz");
  Package second;  // a later package cached under the same key
  second.key = "foo";
  std::vector<Package*> list = {&first, graph.list({"bar"})[0], &second, graph.list({"baz"})[0],
                                graph.list({"bar"})[0]};
  std::vector<Package*> kept;
  std::string trace = traced([&] { kept = package_list_strip_duplicates(list); });
  ASSERT_EQ(keys_of(kept), (Keys{"foo", "baz", "bar"}));
  EXPECT_EQ(kept[0], &second);
  EXPECT_EQ(trace, "Removing duplicate package bar\nRemoving duplicate package foo\n");
}

// Packages at equal positions keep their incoming order. With a2, b1, c2, d0, e1 the result is d,
// b, e, a, c: b stays before e and a before c.
TEST_F(FlagAssembly, SortByPathPositionIsStable) {
  struct Case {
    std::vector<std::pair<std::string, int>> packages;
    Keys sorted;
  };
  const std::vector<Case> cases = {
      {{{"a", 2}, {"b", 1}, {"c", 2}, {"d", 0}, {"e", 1}}, {"d", "b", "e", "a", "c"}},
      {{{"a", 5}, {"b", 5}, {"c", 5}}, {"a", "b", "c"}},
      {{{"a", 3}, {"b", 2}, {"c", 1}}, {"c", "b", "a"}},
      {{{"a", 1}}, {"a"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    Graph graph;
    Keys keys;
    for (const auto& [key, position] : c.packages) {
      graph.add(key, position);
      keys.push_back(key);
    }
    std::vector<Package*> list = graph.list(keys);
    packages_sort_by_path_position(list);
    EXPECT_EQ(keys_of(list), c.sorted);
  }
}

// Long enough that a sort which is not stable shows it.
TEST_F(FlagAssembly, SortOfALongListIsStable) {
  Graph graph;
  Keys keys;
  Keys expected[3];
  for (int i = 0; i < 60; ++i) {
    std::string key = numbered("p", i);
    // Since 7 leaves remainder 1 when divided by 3, the position equals i % 3. The packages cycle
    // through 0, 1, 2 and each position gets 20 of them.
    int position = (i * 7) % 3;
    graph.add(key, position);
    keys.push_back(key);
    // Appending in creation order makes each bucket the stable order for its position, so the
    // three buckets joined are the expected result.
    expected[position].push_back(key);
  }
  std::vector<Package*> list = graph.list(keys);
  packages_sort_by_path_position(list);
  Keys sorted = expected[0];
  sorted.insert(sorted.end(), expected[1].begin(), expected[1].end());
  sorted.insert(sorted.end(), expected[2].begin(), expected[2].end());
  EXPECT_EQ(keys_of(list), sorted);
}

// Only the row with alpha at 2 and beta at 1 turns the directory flags round. Equal positions fall
// back to the dependency order, and -D and -l flags never move.
TEST_F(FlagAssembly, DirectoryFlagsFollowPathPositionOthersDependencyOrder) {
  struct Case {
    int alpha_position;
    int beta_position;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1, 1, "-DA -DB -I/a -I/b -L/a -L/b -la -lb "},
      {2, 1, "-DA -DB -I/b -I/a -L/b -L/a -la -lb "},
      {1, 2, "-DA -DB -I/a -I/b -L/a -L/b -la -lb "},
      {0, 0, "-DA -DB -I/a -I/b -L/a -L/b -la -lb "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.alpha_position) + " " + std::to_string(c.beta_position));
    Graph graph;
    graph.add("alpha", c.alpha_position, {cflag("-I/a"), cflag("-DA")}, {lib("-la"), lib("-L/a")});
    graph.add("beta", c.beta_position, {cflag("-I/b"), cflag("-DB")}, {lib("-lb"), lib("-L/b")});
    graph.require("alpha", {"beta"});
    EXPECT_EQ(packages_get_flags(graph.list({"alpha"}), CFLAGS_ANY | LIBS_ANY), c.expected);
  }
}

// The flags come package by package in the given order, each list in its own order and without
// sorting by kind. LIBS_ANY therefore keeps -L/m of the second package after -ly of the first.
TEST_F(FlagAssembly, MergeSelectsByKindFromTheListTheMaskChooses) {
  struct Case {
    std::uint8_t mask;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {LIBS_l, {"-lx", "-ly", "-lz"}},
      {LIBS_L, {"-L/l", "-L/m"}},
      {LIBS_OTHER, {"-pthread"}},
      {LIBS_l | LIBS_OTHER, {"-lx", "-pthread", "-ly", "-lz"}},
      {LIBS_ANY, {"-L/l", "-lx", "-pthread", "-ly", "-L/m", "-lz"}},
      {CFLAGS_I, {"-I/x", "-I/y"}},
      {CFLAGS_OTHER, {"-DX", "-DY"}},
      {CFLAGS_ANY, {"-I/x", "-DX", "-I/y", "-DY"}},
      // any linker bit chooses the libs list, and the compiler bits select nothing there
      {LIBS_l | CFLAGS_I, {"-lx", "-ly", "-lz"}},
      {0, {}},
  };
  Graph graph;
  graph.add("one", 0, {cflag("-I/x"), cflag("-DX")},
            {lib("-L/l"), lib("-lx"), lib("-pthread"), lib("-ly")});
  graph.add("two", 0, {cflag("-I/y"), cflag("-DY")}, {lib("-L/m"), lib("-lz")});
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    EXPECT_EQ(texts_of(merge_flag_lists(graph.list({"one", "two"}), c.mask)), c.expected);
  }
}

// A flag is compared with the last one kept, by kind and text. Three equal flags in a row leave
// one flag and two trace lines, while -lx, -ly, -lx stays whole because the two -lx are not
// neighbours.
TEST_F(FlagAssembly, OnlyBackToBackRepeatsCollapse) {
  struct Case {
    std::vector<Flag> flags;
    std::vector<std::string> kept;
    std::string trace;
  };
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{lib("-lx")}, {"-lx"}, ""},
      {{lib("-lx"), lib("-lx")}, {"-lx"}, " removing duplicate \"-lx\"\n"},
      {{lib("-lx"), lib("-lx"), lib("-lx")},
       {"-lx"},
       " removing duplicate \"-lx\"\n removing duplicate \"-lx\"\n"},
      {{lib("-lx"), lib("-ly"), lib("-lx")}, {"-lx", "-ly", "-lx"}, ""},
      {{lib("-lx"), lib("-lx"), lib("-ly"), lib("-ly"), lib("-lx")},
       {"-lx", "-ly", "-lx"},
       " removing duplicate \"-lx\"\n removing duplicate \"-ly\"\n"},
      // the same text of another kind is another flag
      {{{LIBS_OTHER, "-lx"}, {LIBS_l, "-lx"}}, {"-lx", "-lx"}, ""},
      {{{CFLAGS_OTHER, "-I/x"}, {CFLAGS_I, "-I/x"}, {CFLAGS_I, "-I/x"}},
       {"-I/x", "-I/x"},
       " removing duplicate \"-I/x\"\n"},
  };
  for (const Case& c : cases) {
    std::vector<PlacedFlag> kept;
    std::string trace = traced([&] { kept = flag_list_strip_duplicates(pointers(c.flags)); });
    EXPECT_EQ(texts_of(kept), c.kept);
    EXPECT_EQ(trace, c.trace);
  }
}

// Compares addresses, since equal texts cannot show which member of the run was kept. The flags
// vector must stay alive, as the kept entries point into it.
TEST_F(FlagAssembly, RunCollapsesToItsFirstMember) {
  std::vector<Flag> flags = {lib("-lx"), lib("-lx"), lib("-ly")};
  std::vector<PlacedFlag> kept = flag_list_strip_duplicates(pointers(flags));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].flag, &flags[0]);
  EXPECT_EQ(kept[1].flag, &flags[2]);
}

TEST_F(FlagAssembly, RepeatedFlagAcrossPackages) {
  Graph graph;
  graph.add("alpha", 0, {cflag("-DA"), cflag("-pthread")});
  graph.add("beta", 0, {cflag("-pthread"), cflag("-DB")});
  graph.add("gamma", 0, {cflag("-pthread")});
  graph.require("alpha", {"beta"});
  graph.require("beta", {"gamma"});
  // alpha's -pthread meets beta's; beta's -DB stands between beta's and gamma's
  EXPECT_EQ(packages_get_flags(graph.list({"alpha"}), CFLAGS_OTHER), "-DA -pthread -DB -pthread ");
}

// The sysroot goes directly behind -I or -L, so a bare -I becomes -I/sr. The path in -Wl,-L/q and
// the one after -isystem stay as they are because both flags are of an OTHER kind.
TEST_F(FlagAssembly, RenderingWithAndWithoutSysroot) {
  const std::vector<Flag> flags = {cflag("-I/x"),   cflag("-I"),          lib("-L/y"),
                                   lib("-L"),       lib("-lz"),           cflag("-DX"),
                                   lib("-Wl,-L/q"), cflag("-isystem /w"), lib("-pthread")};
  struct Case {
    std::optional<std::string> sysroot;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "-I/x -I -L/y -L -lz -DX -Wl,-L/q -isystem /w -pthread "},
      {"/sr", "-I/sr/x -I/sr -L/sr/y -L/sr -lz -DX -Wl,-L/q -isystem /w -pthread "},
      {"", "-I/x -I -L/y -L -lz -DX -Wl,-L/q -isystem /w -pthread "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sysroot.value_or("(none)"));
    switches.qxsysrootdir = c.sysroot;
    EXPECT_EQ(flag_list_to_string(pointers(flags)), c.expected);
    EXPECT_EQ(flag_list_to_string({}), "");
    // The arguments, each followed by a blank, are the rendering.
    std::string joined;
    // The flag "-isystem /w" yields two arguments. As no text here needs escaping, joining the
    // arguments with blanks gives back the rendered string.
    for (const Flag& flag : flags) {
      for (const std::string& argument : flag_arguments(flag)) joined += argument + " ";
    }
    EXPECT_EQ(joined, c.expected);
  }
}

TEST_F(FlagAssembly, ArgumentsAreTheWordsAShellReads) {
  switches.qxsysrootdir = "/s r";
  EXPECT_EQ(flag_arguments(cflag("-I/my\\ dir")), (std::vector<std::string>{"-I/s r/my dir"}));
  EXPECT_EQ(flag_arguments(lib("-L/a\\;b")), (std::vector<std::string>{"-L/s r/a;b"}));
  EXPECT_EQ(flag_arguments(lib("-Wl,-rpath,/a\\ b")),
            (std::vector<std::string>{"-Wl,-rpath,/a b"}));
  EXPECT_EQ(flag_arguments(lib("-framework Core\\ Kit")),
            (std::vector<std::string>{"-framework", "Core Kit"}));
  EXPECT_EQ(flag_arguments(cflag("-DX'\n'Y")), (std::vector<std::string>{"-DX\nY"}));
}

TEST_F(FlagAssembly, SharedListsLeaveOutLibsPrivate) {
  Graph graph;
  Flag hidden = lib("-lhidden");
  hidden.from_libs_private = true;
  graph.add("alpha", 0, {}, {lib("-la"), hidden});
  graph.add("beta", 0, {}, {lib("-lb")});
  graph.add("gamma", 0, {}, {lib("-lg")});
  graph.require("alpha", {"beta"}, {"gamma"});
  // Leaving private libraries out has two effects: the marked -lhidden of alpha is dropped, and
  // gamma, required only privately, is never reached.
  EXPECT_EQ(texts_of(packages_get_flag_list(graph.list({"alpha"}), LIBS_ANY, false)),
            (std::vector<std::string>{"-la", "-lb"}));
  // SetUp has ignore_private_libs on, yet the private flags appear: the argument decides here, not
  // the switch.
  EXPECT_EQ(texts_of(packages_get_flag_list(graph.list({"alpha"}), LIBS_ANY, true)),
            (std::vector<std::string>{"-la", "-lhidden", "-lg", "-lb"}));
  // compiler flags follow Requires.private in both
  std::vector<PlacedFlag> placed = packages_get_flag_list(graph.list({"alpha"}), LIBS_l, false);
  // Guards the index below. Each placed flag also names the package it came from, so the second
  // one must point to beta.
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[1].package->key, "beta");
}

// The flags string is written as the flags are met, each compared with the
// last one written; the walk over every path puts the lists together first.
// A Libs.private flag left out must not keep two equal flags apart.
TEST_F(FlagAssembly, FlagsWrittenAsMetAreThoseOfTheLists) {
  Graph graph;
  Flag hidden = lib("-lp");
  hidden.from_libs_private = true;
  // The two packages share flags so that equal ones meet only after selection by kind. The marked
  // -lp is the last linker flag of alpha, directly before the -lx of beta.
  graph.add("alpha", 2, {cflag("-DA"), cflag("-pthread"), cflag("-I/a")},
            {lib("-L/a"), lib("-lx"), hidden});
  graph.add("beta", 1, {cflag("-pthread"), cflag("-I/a"), cflag("-DB")},
            {lib("-lx"), lib("-L/a"), lib("-lb")});
  graph.require("alpha", {"beta"});
  struct Case {
    bool private_libs;
    std::optional<std::string> sysroot;
    std::uint8_t mask;
    std::string expected;
  };
  // With private libraries off, -lp is skipped and the two -lx become neighbours, leaving "-lx -lb
  // ". With them on, -lp is written in between, so both -lx stay: "-lx -lp -lx -lb ". The sysroot
  // rows show that -I and -L flags still collapse when a prefix is added.
  const std::vector<Case> cases = {
      {false, {}, CFLAGS_OTHER, "-DA -pthread -DB "},
      {false, {}, CFLAGS_I, "-I/a "},
      {false, {}, LIBS_L, "-L/a "},
      {false, {}, LIBS_l | LIBS_OTHER, "-lx -lb "},
      {true, {}, LIBS_l | LIBS_OTHER, "-lx -lp -lx -lb "},
      {false, "/sr", CFLAGS_ANY | LIBS_ANY, "-DA -pthread -DB -I/sr/a -L/sr/a -lx -lb "},
      {true, "/sr", CFLAGS_ANY | LIBS_ANY, "-DA -pthread -DB -I/sr/a -L/sr/a -lx -lp -lx -lb "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << int{c.mask} << ", private libs "
                                    << c.private_libs << ", sysroot " << c.sysroot.value_or("-"));
    // The switch says what to ignore, so it is the opposite of the case's private_libs.
    switches.loading.ignore_private_libs = !c.private_libs;
    switches.qxsysrootdir = c.sysroot;
    EXPECT_EQ(packages_get_flags(graph.list({"alpha"}), c.mask), c.expected);
    EXPECT_EQ(packages_get_flags_literal(graph.list({"alpha"}), c.mask), c.expected);
  }
}

// An empty request is valid. The trace shows that the section still runs through all its steps on
// empty lists and adds an empty string.
TEST_F(FlagAssembly, NoPackagesGiveAnEmptyString) {
  for (std::uint8_t mask : {0, 1, 2, 4, 5, 7, 8, 16, 24, 31}) {
    SCOPED_TRACE("mask " + std::to_string(mask));
    EXPECT_EQ(packages_get_flags({}, mask), "");
  }
  std::string trace = traced([] { packages_get_flags({}, CFLAGS_I); });
  EXPECT_EQ(trace,
            "  pre-remove:\n post-remove:\n original:\n   sorted:\n"
            "adding CFLAGS_I string \"\"\nreturning flags string \"\"\n");
}

// A package without matching flags leaves no stray blank. In the last check beta is both requested
// and required, and still adds nothing to the flags of alpha.
TEST_F(FlagAssembly, PackagesWithoutFlagsOfTheKindContributeNothing) {
  Graph graph;
  graph.add("alpha", 0, {cflag("-DA")}, {lib("-la")});
  graph.add("beta");
  graph.require("alpha", {"beta"});
  EXPECT_EQ(packages_get_flags(graph.list({"beta"}), CFLAGS_ANY | LIBS_ANY), "");
  EXPECT_EQ(packages_get_flags(graph.list({"alpha"}), CFLAGS_I | LIBS_L), "");
  EXPECT_EQ(packages_get_flags(graph.list({"beta", "alpha"}), CFLAGS_ANY | LIBS_ANY), "-DA -la ");
}

}  // namespace
