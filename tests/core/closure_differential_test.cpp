// The closure walks that meet each package once held against the walk over
// every path on seeded random requirement graphs: lattices, small cycles in
// large acyclic graphs, rings whose members name each other several times,
// several cycles, packages requiring themselves, two package objects under
// one key, private lists that are and are not shaped as the loader shapes
// them. Compared: the package order, the flags string of every mask, the
// conflict that verification reports and, under --debug, its trace (also
// with the packages checked in the order loading checks them). Then graphs
// with far too many paths for the walk over every path (a ladder of diamonds
// closed into a cycle, rings naming each other 300 times, packages that all
// require each other), and long chains walked on a thread with a small stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "closure.h"
#include "diagnostics.h"
#include "flags.h"
#include "numbered.h"
#include "package.h"
#include "switches.h"
#include "texts.h"
#include "verify.h"

namespace {

using Packages = std::vector<Package*>;

// Puts back the switches that flag assembly and verification read.
class SwitchesSaved {
 public:
  SwitchesSaved()
      : debug_(want_debug_spew),
        errors_(want_verbose_errors),
        to_stdout_(want_stdout_errors),
        sysroot_(switches.qxsysrootdir),
        private_libs_(switches.loading.ignore_private_libs) {
    want_debug_spew = FALSE;
    want_verbose_errors = TRUE;
    want_stdout_errors = FALSE;
  }
  ~SwitchesSaved() {
    want_debug_spew = debug_;
    want_verbose_errors = errors_;
    want_stdout_errors = to_stdout_;
    switches.qxsysrootdir = sysroot_;
    switches.loading.ignore_private_libs = private_libs_;
  }
  SwitchesSaved(const SwitchesSaved&) = delete;
  SwitchesSaved& operator=(const SwitchesSaved&) = delete;

 private:
  gboolean debug_;
  gboolean errors_;
  gboolean to_stdout_;
  std::optional<std::string> sysroot_;
  bool private_libs_;
};

// Owns hand-built packages; the lists between them borrow, as in the registry.
struct Graph {
  std::vector<std::unique_ptr<Package>> packages;

  Package& add(const std::string& key) {
    packages.push_back(std::make_unique<Package>());
    packages.back()->key = key;
    return *packages.back();
  }

  Package* at(std::size_t i) const { return packages[i].get(); }

  // Whether every walk left its marks cleared.
  bool unmarked() const {
    for (const auto& package : packages) {
      if (package->in_requires_chain || package->walk_mark != 0) return false;
    }
    return true;
  }
};

const ArenaList<Package*>& requirements_of(const Package& package, bool include_private) {
  return include_private ? package.requires_private : package.requires_;
}

// The plain algorithm: the expansion over every path, then the repeats
// removed.
Packages literal_closure(const Packages& requested, bool include_private) {
  std::deque<Package*> expanded;
  for (auto it = requested.rbegin(); it != requested.rend(); ++it) {
    recursive_fill_list(*it, include_private, expanded);
  }
  return package_list_strip_duplicates(Packages(expanded.begin(), expanded.end()));
}

// What work writes to standard error under --debug.
std::string trace_of(const std::function<void()>& work) {
  gboolean debug = want_debug_spew;
  want_debug_spew = TRUE;
  testing::internal::CaptureStderr();
  work();
  std::string trace = testing::internal::GetCapturedStderr();
  want_debug_spew = debug;
  return trace;
}

// The walk over every path from one package, with whether it met a package on
// its own chain (which happens exactly when the closure has a cycle).
struct Expansion {
  Packages list;
  bool cut = false;
};

Expansion literal_expansion(Package& package, bool include_private) {
  std::deque<Package*> list;
  std::string trace = trace_of([&] { recursive_fill_list(&package, include_private, list); });
  return {Packages(list.begin(), list.end()),
          trace.find("already in requires chain") != std::string::npos};
}

Packages first_occurrences(const Packages& list) {
  Packages firsts;
  for (Package* package : list) {
    if (std::find(firsts.begin(), firsts.end(), package) == firsts.end()) {
      firsts.push_back(package);
    }
  }
  return firsts;
}

// The message that the check ends the process with; empty when it passes.
std::string conflict_message(const std::function<void()>& check) {
  ScopedFatalThrow throwing;
  try {
    check();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "";
}

// A check under --debug: its trace, then the message it ends with.
std::string traced_check(const std::function<void()>& check) {
  std::string message;
  std::string trace = trace_of([&] { message = conflict_message(check); });
  return trace + message;
}

// The length of the expansion over every path from package, or more than
// most when it is longer.
std::size_t expansion_length(Package* package, bool include_private, std::size_t most) {
  std::set<Package*> chain;
  std::size_t length = 0;
  std::function<void(Package*)> expand = [&](Package* current) {
    if (length > most || !chain.insert(current).second) return;
    ++length;
    for (Package* required : requirements_of(*current, include_private)) expand(required);
    chain.erase(current);
  };
  expand(package);
  return length;
}

// ---------------------------------------------------------------------------
// Random graphs.

enum class Shape {
  acyclic,
  any_edges,
  acyclic_plus_back_edge,
  lattice,
  large_with_back_edges,  // a large acyclic graph with a few small cycles
  rings,                  // rings whose members name the next several times
};

struct GraphShape {
  Shape shape;
  std::size_t size;
};

class RandomGraph {
 public:
  explicit RandomGraph(unsigned seed) : rng_(seed) {}

  Graph build(const GraphShape& plan) {
    Graph graph;
    std::size_t key_count = std::max<std::size_t>(1, plan.size - below(3));
    for (std::size_t i = 0; i < plan.size; ++i) {
      std::size_t key = i < key_count ? i : below(key_count);
      Package& package = graph.add(numbered("k", static_cast<long long>(key)));
      package.path_position = static_cast<int>(below(4));
      const char* versions[] = {"1", "2", "3"};
      if (below(6) != 0) package.version = versions[below(3)];
    }
    for (std::size_t i = 0; i < plan.size; ++i) {
      Package& package = *graph.at(i);
      add_flags(package);
      package.requires_ = targets(graph, plan, i, 3);
      Packages private_only = targets(graph, plan, i, 2);
      package.requires_private = private_only;
      // Mostly as the loader builds it; otherwise as a package still loading
      // up a cycle, or any list at all.
      std::size_t form = below(6);
      if (form < 4) {
        package.requires_private.insert(package.requires_private.end(), package.requires_.begin(),
                                        package.requires_.end());
      } else if (form == 4) {
        package.requires_private.clear();
      }
      add_conflicts(package, key_count);
    }
    if (plan.shape == Shape::acyclic_plus_back_edge) add_back_edge(graph, plan.size);
    if (plan.shape == Shape::large_with_back_edges) {
      for (std::size_t n = 1 + below(3); n > 0; --n) add_back_edge(graph, plan.size);
    }
    if (plan.shape == Shape::rings) close_rings(graph, plan.size);
    return graph;
  }

  Packages requested(const Graph& graph) {
    Packages list;
    std::size_t count = below(5);
    for (std::size_t i = 0; i < count; ++i) list.push_back(graph.at(below(graph.packages.size())));
    return list;
  }

  // Drops requirements until the walk over every path from each package
  // stays short, so that the plain algorithm can be run.
  void keep_expansions_short(Graph& graph, std::size_t most) {
    for (;;) {
      Package* long_one = nullptr;
      for (const auto& package : graph.packages) {
        for (bool include_private : {false, true}) {
          if (expansion_length(package.get(), include_private, most) > most) {
            long_one = package.get();
          }
        }
      }
      if (!long_one) return;
      for (Package* package : {graph.at(below(graph.packages.size())), long_one}) {
        for (ArenaList<Package*>* list : {&package->requires_, &package->requires_private}) {
          if (!list->empty()) list->erase(list->begin() + static_cast<long>(below(list->size())));
        }
      }
    }
  }

  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng_);
  }

 private:
  // Up to most requirements of package i; in the lattice, the two packages
  // of the next level first; in a large graph, packages close after it.
  Packages targets(const Graph& graph, const GraphShape& plan, std::size_t i, std::size_t most) {
    Packages list;
    std::size_t size = graph.packages.size();
    if (plan.shape == Shape::lattice) {
      std::size_t next = (i / 2 + 1) * 2;
      for (std::size_t j = next; j < next + 2 && j < size; ++j) {
        if (below(4) != 0) list.push_back(graph.at(j));
      }
    }
    std::size_t count = below(most + 1);
    for (std::size_t n = 0; n < count; ++n) {
      if (plan.shape == Shape::any_edges) {
        list.push_back(graph.at(below(size)));
      } else if (i + 1 < size) {
        std::size_t reach = size - i - 1;
        if (plan.shape == Shape::large_with_back_edges) reach = std::min<std::size_t>(reach, 6);
        list.push_back(graph.at(i + 1 + below(reach)));  // repeats allowed
      }
    }
    return list;
  }

  // One package requires itself or one before it, in both lists, once or a
  // few times over.
  void add_back_edge(Graph& graph, std::size_t size) {
    std::size_t from = below(size);
    std::size_t to = from - std::min(from, below(5));
    for (std::size_t n = below(4) == 0 ? 3 : 1; n > 0; --n) {
      graph.at(from)->requires_.push_back(graph.at(to));
      graph.at(from)->requires_private.push_back(graph.at(to));
    }
  }

  // Runs of two to four packages: the last of each run requires the first,
  // each one naming the next up to three times.
  void close_rings(Graph& graph, std::size_t size) {
    for (std::size_t first = 0; first + 1 < size;) {
      std::size_t last = std::min(size - 1, first + 1 + below(3));
      for (std::size_t i = first; i <= last; ++i) {
        Package* next = graph.at(i == last ? first : i + 1);
        for (std::size_t n = 1 + below(3); n > 0; --n) {
          graph.at(i)->requires_.insert(graph.at(i)->requires_.begin(), next);
          graph.at(i)->requires_private.push_back(next);
        }
      }
      first = last + 1 + below(2);
    }
  }

  void add_flags(Package& package) {
    const std::string key = package.key.str();
    const std::vector<Flag> cflags = {{CFLAGS_I, "-I/i/" + key},
                                      {CFLAGS_I, "-I/shared"},
                                      {CFLAGS_OTHER, "-D" + key},
                                      {CFLAGS_OTHER, "-pthread"}};
    const std::vector<Flag> libs = {{LIBS_L, "-L/l/" + key},
                                    {LIBS_L, "-L/shared"},
                                    {LIBS_l, "-l" + key},
                                    {LIBS_l, "-lm"},
                                    {LIBS_OTHER, "-pthread"}};
    for (std::size_t n = below(4); n > 0; --n) package.cflags.push_back(cflags[below(4)]);
    for (std::size_t n = below(5); n > 0; --n) package.libs.push_back(libs[below(5)]);
  }

  void add_conflicts(Package& package, std::size_t key_count) {
    for (std::size_t n = below(4) == 0 ? 1 + below(2) : 0; n > 0; --n) {
      Requirement conflict;
      conflict.name =
          below(5) == 0 ? "elsewhere" : numbered("k", static_cast<long long>(below(key_count)));
      conflict.comparison = static_cast<Comparison>(below(7));
      if (conflict.comparison != CMP_ANY) conflict.version = "2";
      conflict.owner = &package;
      package.conflicts.push_back(conflict);
    }
  }

  std::mt19937 rng_;
};

GraphShape shape_for(unsigned seed, RandomGraph& random) {
  Shape shape = static_cast<Shape>(seed % 6);
  switch (shape) {
    case Shape::any_edges: return {shape, 1 + random.below(7)};
    case Shape::large_with_back_edges: return {shape, 15 + random.below(26)};
    case Shape::rings: return {shape, 2 + random.below(11)};
    default: return {shape, 1 + random.below(10)};
  }
}

constexpr unsigned kSeeds = 600;
// The longest walk over every path the random graphs keep.
constexpr std::size_t kLongestExpansion = 1500;

// Runs check on the graph of every seed; no walk may leave a mark behind.
template <typename Check>
void for_each_random_graph(Check check) {
  SwitchesSaved saved;
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomGraph random(seed);
    Graph graph = random.build(shape_for(seed, random));
    random.keep_expansions_short(graph, kLongestExpansion);
    check(seed, random, graph);
    ASSERT_TRUE(graph.unmarked());
  }
}

// Whether package reaches itself through one requirement or more.
bool on_a_cycle(Package* package, bool include_private) {
  std::set<Package*> seen;
  const ArenaList<Package*>& first = requirements_of(*package, include_private);
  Packages pending(first.begin(), first.end());
  while (!pending.empty()) {
    Package* current = pending.back();
    pending.pop_back();
    if (current == package) return true;
    if (!seen.insert(current).second) continue;
    const ArenaList<Package*>& required = requirements_of(*current, include_private);
    pending.insert(pending.end(), required.begin(), required.end());
  }
  return false;
}

bool reaches(Package* from, Package* to) {
  Packages closure = closure_each_package_once(*from, true);
  return std::find(closure.begin(), closure.end(), to) != closure.end();
}

// The random graphs do have cycles, many of them several (packages on cycles
// that do not all require each other).
TEST(ClosureDifferential, MostRandomGraphsHaveCycles) {
  unsigned cyclic = 0;
  unsigned several = 0;
  for_each_random_graph([&](unsigned, RandomGraph&, const Graph& graph) {
    Packages on_cycles;
    for (const auto& package : graph.packages) {
      if (on_a_cycle(package.get(), true)) on_cycles.push_back(package.get());
    }
    cyclic += !on_cycles.empty();
    several += std::any_of(on_cycles.begin(), on_cycles.end(), [&](Package* other) {
      return !reaches(on_cycles.front(), other) || !reaches(other, on_cycles.front());
    });
  });
  EXPECT_GT(cyclic, kSeeds / 2);
  EXPECT_GT(several, kSeeds / 10);
}

TEST(ClosureDifferential, PackageOrderEqualsTheWalkOverEveryPath) {
  for_each_random_graph([](unsigned, RandomGraph& random, const Graph& graph) {
    Packages requested = random.requested(graph);
    for (bool include_private : {false, true}) {
      EXPECT_EQ(packages_closure(requested, include_private),
                literal_closure(requested, include_private));
    }
  });
}

TEST(ClosureDifferential, FlagsOfEveryMaskEqualTheWalkOverEveryPath) {
  for_each_random_graph([](unsigned seed, RandomGraph& random, const Graph& graph) {
    Packages requested = random.requested(graph);
    if (seed % 3 == 0) {
      switches.qxsysrootdir = "/sr";
    } else {
      switches.qxsysrootdir.reset();
    }
    for (bool ignore : {true, false}) {
      switches.loading.ignore_private_libs = ignore;
      for (unsigned mask = 0; mask < 32; ++mask) {
        SCOPED_TRACE("mask " + std::to_string(mask) + (ignore ? "" : " private libs"));
        EXPECT_EQ(packages_get_flags(requested, static_cast<std::uint8_t>(mask)),
                  packages_get_flags_literal(requested, static_cast<std::uint8_t>(mask)));
      }
    }
  });
}

// The walk that meets each package once lists the first occurrence of each
// package of the expansion over every path.
TEST(ClosureDifferential, EachPackageOnceEqualsFirstOccurrencesOfTheWalkOverEveryPath) {
  for_each_random_graph([](unsigned, RandomGraph&, const Graph& graph) {
    for (const auto& package : graph.packages) {
      for (bool include_private : {false, true}) {
        Expansion literal = literal_expansion(*package, include_private);
        EXPECT_EQ(closure_each_package_once(*package, include_private),
                  first_occurrences(literal.list));
      }
    }
  });
}

// The plain form of a walk that meets each package once and skips what it has
// seen: a stack of packages still to visit, the first requirement on top.
Packages seen_set_preorder(Package& package, bool include_private) {
  std::set<Package*> seen;
  Packages order;
  Packages pending{&package};
  while (!pending.empty()) {
    Package* current = pending.back();
    pending.pop_back();
    if (!seen.insert(current).second) continue;
    order.push_back(current);
    const ArenaList<Package*>& required = requirements_of(*current, include_private);
    pending.insert(pending.end(), std::make_reverse_iterator(required.end()),
                   std::make_reverse_iterator(required.begin()));
  }
  return order;
}

// The walk is the plain walk over a set of seen packages, cycles included.
TEST(ClosureDifferential, EachPackageOnceEqualsAWalkOverASetOfSeenPackages) {
  for_each_random_graph([](unsigned, RandomGraph&, const Graph& graph) {
    for (const auto& package : graph.packages) {
      for (bool include_private : {false, true}) {
        EXPECT_EQ(closure_each_package_once(*package, include_private),
                  seen_set_preorder(*package, include_private));
      }
    }
  });
}

// The message, and under --debug the trace before it, with the packages
// checked in any order (what one check notes, the next may use).
TEST(ClosureDifferential, ReportedConflictAndTraceEqualTheWalkOverEveryPath) {
  unsigned reported = 0;
  unsigned traced = 0;
  for_each_random_graph([&](unsigned, RandomGraph& random, const Graph& graph) {
    std::vector<std::size_t> order(graph.packages.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(random.below(1000)));
    for (std::size_t i : order) {
      Package& package = *graph.at(i);
      SCOPED_TRACE("package " + std::to_string(i));
      std::string fast = conflict_message([&] { check_conflicts(package); });
      EXPECT_EQ(fast, conflict_message([&] { check_conflicts_literal(package); }));
      std::string literal = traced_check([&] { check_conflicts_literal(package); });
      EXPECT_EQ(traced_check([&] { check_conflicts(package); }), literal);
      reported += !fast.empty();
      traced += literal.find("already in requires chain") != std::string::npos;
    }
  });
  EXPECT_GT(reported, kSeeds / 4);  // the graphs do make conflicts fire
  EXPECT_GT(traced, kSeeds);        // and cut cycles
}

// Loading checks a package once its requirements are loaded: a requirement
// still loading further up is met with an empty list, which loading completes
// just before that package's own check. The loads in progress are a stack;
// a package loaded once is not loaded again.
void check_in_loading_order(const Packages& roots, const std::function<void(Package&)>& check) {
  struct Load {
    Package* package;
    Packages complete;
    std::size_t next;
  };
  std::set<Package*> started;
  std::vector<Load> loads;
  auto start = [&](Package* package) {
    if (!started.insert(package).second) return;
    loads.push_back({package, std::move(package->requires_private), 0});
    package->requires_private.clear();
  };
  for (Package* root : roots) {
    start(root);
    while (!loads.empty()) {
      Load& load = loads.back();
      if (load.next < load.complete.size()) {
        start(load.complete[load.next++]);
        continue;
      }
      Package* package = load.package;
      package->requires_private = std::move(load.complete);
      loads.pop_back();
      check(*package);
    }
  }
}

TEST(ClosureDifferential, TraceInLoadingOrderEqualsTheWalkOverEveryPath) {
  for_each_random_graph([&](unsigned, RandomGraph& random, const Graph& graph) {
    check_in_loading_order(random.requested(graph), [](Package& package) {
      SCOPED_TRACE("package " + package.key);
      std::string literal = traced_check([&] { check_conflicts_literal(package); });
      EXPECT_EQ(traced_check([&] { check_conflicts(package); }), literal);
    });
  });
}

// ---------------------------------------------------------------------------
// Hand-made cases where keeping by key and skipping by object part ways.

// x and its twin are two objects under one key (a file loaded twice by file
// name); a requires x, the twin is requested after a. With x requiring a, the
// same through a cycle.
TEST(ClosureOnce, TwinUnderOneKeyKeepsTheLastOccurrence) {
  SwitchesSaved saved;
  for (bool cycle : {false, true}) {
    SCOPED_TRACE(cycle ? "through a cycle" : "acyclic");
    Graph graph;
    Package& a = graph.add("a");
    Package& x = graph.add("/x");
    Package& twin = graph.add("/x");
    Package& b = graph.add("b");
    a.requires_ = {&x, &b};
    b.requires_ = {&x};
    if (cycle) x.requires_ = {&a};
    Packages requested = {&a, &twin};
    Packages expected = {&a, &b, &twin};
    EXPECT_EQ(literal_closure(requested, false), expected);
    EXPECT_EQ(packages_closure(requested, false), expected);
    requested = {&twin, &a};
    expected = {&a, &b, &x};
    EXPECT_EQ(literal_closure(requested, false), expected);
    EXPECT_EQ(packages_closure(requested, false), expected);
  }
}

TEST(ClosureOnce, DebugWalksEveryPathWithItsTrace) {
  SwitchesSaved saved;
  Graph graph;
  Package& alpha = graph.add("alpha");
  Package& beta = graph.add("beta");
  Package& gamma = graph.add("gamma");
  alpha.requires_ = {&gamma, &beta};
  beta.requires_ = {&gamma};
  Packages order;
  std::string trace = trace_of([&] { order = packages_closure({&alpha}, false); });
  EXPECT_EQ(order, (Packages{&alpha, &beta, &gamma}));
  EXPECT_EQ(trace,
            "  pre-remove: alpha gamma beta gamma\n"
            "Removing duplicate package gamma\n"
            " post-remove: alpha beta gamma\n");
}

// ---------------------------------------------------------------------------
// Cycles with far too many paths for the walk over every path.

// Cflags -D<key>, Libs -l<key>, version 1.
Package& add_plain(Graph& graph, const std::string& key) {
  Package& package = graph.add(key);
  package.version = "1";
  package.cflags = {{CFLAGS_OTHER, "-D" + key}};
  package.libs = {{LIBS_l, "-l" + key}};
  return package;
}

void require(Package& package, Package& required, std::size_t times = 1) {
  for (std::size_t n = 0; n < times; ++n) {
    package.requires_.push_back(&required);
    package.requires_private.push_back(&required);
  }
}

// top requires a0 and b0; a<i> and b<i> both require a<i+1> and b<i+1>; the
// last level requires bottom, which requires top: 2^levels paths.
Graph ladder(std::size_t levels) {
  Graph graph;
  Package* above[2] = {&add_plain(graph, "top"), nullptr};
  for (std::size_t i = 0; i < levels; ++i) {
    Package& a = add_plain(graph, numbered("a", static_cast<long long>(i)));
    Package& b = add_plain(graph, numbered("b", static_cast<long long>(i)));
    for (Package* package : above) {
      if (!package) continue;
      require(*package, a);
      require(*package, b);
    }
    above[0] = &a;
    above[1] = &b;
  }
  Package& bottom = add_plain(graph, "bottom");
  for (Package* package : above) {
    if (package) require(*package, bottom);
  }
  require(bottom, *graph.at(0));
  return graph;
}

// c0 names c1 `times` times, c1 names c2, ..., the last names c0.
Graph ring(std::size_t members, std::size_t times) {
  Graph graph;
  for (std::size_t i = 0; i < members; ++i) add_plain(graph, numbered("c", static_cast<long long>(i)));
  for (std::size_t i = 0; i < members; ++i) {
    require(*graph.at(i), *graph.at((i + 1) % members), times);
  }
  return graph;
}

std::string keys_of(const Packages& packages) {
  std::string keys;
  for (const Package* package : packages) keys += package->key + " ";
  return keys;
}

// The ladder's answers have one shape at every depth: small ladders show it
// against the walk over every path, deep ones keep it.
TEST(ClosureThroughCycles, LadderOfDiamondsClosedIntoACycle) {
  SwitchesSaved saved;
  for (std::size_t levels : {1, 2, 6, 24, 40}) {
    SCOPED_TRACE(std::to_string(levels) + " levels");
    Graph graph = ladder(levels);
    std::string last_order = "top ";  // each level, then bottom
    std::string first_order = "top ";  // down the a side, bottom, up the b side
    std::string up_the_b_side;
    for (std::size_t i = 0; i < levels; ++i) {
      std::string a = numbered("a", static_cast<long long>(i));
      std::string b = numbered("b", static_cast<long long>(i));
      last_order += a + " " + b + " ";
      first_order += a + " ";
      up_the_b_side = b + " " + up_the_b_side;
    }
    last_order += "bottom ";
    first_order += "bottom " + up_the_b_side;
    for (bool include_private : {false, true}) {
      Packages requested = {graph.at(0)};
      EXPECT_EQ(keys_of(packages_closure(requested, include_private)), last_order);
      EXPECT_EQ(keys_of(closure_each_package_once(*graph.at(0), include_private)), first_order);
      if (levels <= 6) {
        EXPECT_EQ(keys_of(literal_closure(requested, include_private)), last_order);
        Expansion literal = literal_expansion(*graph.at(0), include_private);
        EXPECT_EQ(keys_of(first_occurrences(literal.list)), first_order);
      }
    }
    EXPECT_TRUE(graph.unmarked());
  }
}

// Rings of four and five packages naming the next 300 times: 300^5 paths.
TEST(ClosureThroughCycles, RingsNamingTheNextManyTimes) {
  SwitchesSaved saved;
  for (std::size_t members : {4, 5}) {
    for (std::size_t times : {3, 300}) {
      SCOPED_TRACE(std::to_string(members) + " members, " + std::to_string(times) + " times");
      Graph graph = ring(members, times);
      std::string keys;
      std::string flags;
      for (std::size_t i = 0; i < members; ++i) {
        keys += numbered("c", static_cast<long long>(i)) + " ";
        flags += "-D" + numbered("c", static_cast<long long>(i)) + " ";
      }
      for (std::size_t i = 0; i < members; ++i) flags += "-l" + graph.at(i)->key + " ";
      Packages requested = {graph.at(0)};
      EXPECT_EQ(keys_of(packages_closure(requested, true)), keys);
      EXPECT_EQ(keys_of(closure_each_package_once(*graph.at(0), false)), keys);
      EXPECT_EQ(packages_get_flags(requested, CFLAGS_OTHER | LIBS_l), flags);
      if (times == 3) {
        EXPECT_EQ(keys_of(literal_closure(requested, true)), keys);
      }
      Requirement conflict;
      conflict.name = graph.at(members - 1)->key;
      conflict.owner = graph.at(0);
      graph.at(0)->conflicts.push_back(conflict);
      EXPECT_EQ(conflict_message([&] { check_conflicts(*graph.at(0)); }),
                "Version 1 of " + conflict.name + " creates a conflict.\n(" + conflict.name +
                    " (any) (any) conflicts with c0 1)\n");
    }
  }
}

// Under --debug the conflict check of each package writes the trace of the
// walk over every path, which may be short where the paths are many: a
// lattice of 40 levels beside a ring of two writes one line for the ring and
// one for the package above both; a chain of 100,000 closed into a cycle one
// line in all.
TEST(ClosureThroughCycles, TraceOfTheConflictCheckInLoadingOrder) {
  SwitchesSaved saved;
  Graph graph = ladder(40);
  Package& bottom = *graph.packages.back();
  bottom.requires_.clear();
  bottom.requires_private.clear();
  Package& c0 = add_plain(graph, "c0");
  Package& c1 = add_plain(graph, "c1");
  require(c0, c1);
  require(c1, c0);
  require(*graph.at(0), c0);
  auto check_all = [](Package& root) {
    return trace_of([&] {
      check_in_loading_order({&root}, [](Package& package) { check_conflicts(package); });
    });
  };
  const std::string line = "Package c0 already in requires chain, skipping\n";
  EXPECT_EQ(check_all(*graph.at(0)), line + line);
  Graph chain = ring(100000, 1);
  EXPECT_EQ(check_all(*chain.at(0)), line);
}

// Every package requires every other: n! paths.
TEST(ClosureThroughCycles, PackagesThatAllRequireEachOther) {
  SwitchesSaved saved;
  for (std::size_t size : {2, 3, 6, 160}) {
    SCOPED_TRACE(std::to_string(size) + " packages");
    Graph graph;
    std::string first_order;
    std::string last_order = "k0 ";
    for (std::size_t i = 0; i < size; ++i) {
      first_order += add_plain(graph, numbered("k", static_cast<long long>(i))).key + " ";
      if (i > 0) last_order += numbered("k", static_cast<long long>(size - i)) + " ";
    }
    for (std::size_t i = 0; i < size; ++i) {
      for (std::size_t j = 0; j < size; ++j) {
        if (i != j) require(*graph.at(i), *graph.at(j));
      }
    }
    Packages requested = {graph.at(0)};
    EXPECT_EQ(keys_of(packages_closure(requested, true)), last_order);
    EXPECT_EQ(keys_of(closure_each_package_once(*graph.at(0), true)), first_order);
    if (size <= 6) {
      EXPECT_EQ(keys_of(literal_closure(requested, true)), last_order);
      EXPECT_EQ(keys_of(first_occurrences(literal_expansion(*graph.at(0), true).list)),
                first_order);
    }
    EXPECT_TRUE(graph.unmarked());
  }
}

// ---------------------------------------------------------------------------
// Long chains on a thread with a small stack: nothing may recurse per package.

constexpr std::size_t kSmallStack = 256 * 1024;

// Runs work on a thread whose stack is kSmallStack bytes.
void on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kSmallStack), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// c0 requires c1, ..., each with -Dc<i> and -lc<i>; c0 conflicts with the
// last one. With a cycle (the last one requires c0 again) the closure is one
// set of packages that require each other.
Graph long_chain(std::size_t length, bool cycle) {
  Graph graph = ring(length, 1);
  if (!cycle) {
    graph.at(length - 1)->requires_.clear();
    graph.at(length - 1)->requires_private.clear();
  }
  Requirement conflict;
  conflict.name = graph.at(length - 1)->key;
  conflict.owner = graph.at(0);
  graph.at(0)->conflicts.push_back(conflict);
  return graph;
}

TEST(ClosureOnce, LongChainsNeedNoDeepStack) {
  SwitchesSaved saved;
  const std::size_t length = 100000;
  std::string expected;
  for (std::size_t i = 0; i < length; ++i) expected += "-Dc" + std::to_string(i) + " ";
  for (std::size_t i = 0; i < length; ++i) expected += "-lc" + std::to_string(i) + " ";
  std::string expected_conflict = "Version 1 of c" + std::to_string(length - 1) +
                                  " creates a conflict.\n(c" + std::to_string(length - 1) +
                                  " (any) (any) conflicts with c0 1)\n";
  for (bool cycle : {false, true}) {
    SCOPED_TRACE(cycle ? "cycle" : "chain");
    Graph graph = long_chain(length, cycle);
    std::string flags;
    std::string message;
    std::string trace;
    Packages requested = {graph.at(0)};
    on_small_stack([&] {
      flags = packages_get_flags(requested, CFLAGS_OTHER | LIBS_l);
      message = conflict_message([&] { check_conflicts(*graph.at(0)); });
      trace = trace_of([&] { spew_requires_chain_skips(*graph.at(0)); });
    });
    EXPECT_EQ(flags, expected);
    EXPECT_EQ(message, expected_conflict);
    EXPECT_EQ(trace, cycle ? "Package c0 already in requires chain, skipping\n" : "");
    EXPECT_TRUE(graph.unmarked());
  }
}

}  // namespace
