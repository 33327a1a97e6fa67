// The closure walks that meet each package once, held against the walk over
// every path on seeded random requirement graphs: lattices, cycles, packages
// requiring themselves, two package objects under one key, private lists
// that are and are not shaped as the loader shapes them, repeats within one
// list. Compared: the package order, the flags string of every mask, and the
// conflict that verification reports; the walk that skips cycles against a
// walk over a set of seen packages. Then long chains, walked on a thread
// with a small stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "closure.h"
#include "flags.h"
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

// The plain algorithm: the expansion over every path, then the repeats
// removed.
Packages literal_closure(const Packages& requested, bool include_private) {
  std::deque<Package*> expanded;
  for (auto it = requested.rbegin(); it != requested.rend(); ++it) {
    recursive_fill_list(*it, include_private, expanded);
  }
  return package_list_strip_duplicates(Packages(expanded.begin(), expanded.end()));
}

// The walk over every path from one package, with whether it met a package on
// its own chain (which happens exactly when the closure has a cycle).
struct Expansion {
  Packages list;
  bool cut = false;
};

Expansion literal_expansion(Package& package, bool include_private) {
  Expansion expansion;
  std::deque<Package*> list;
  want_debug_spew = TRUE;
  testing::internal::CaptureStderr();
  recursive_fill_list(&package, include_private, list);
  std::string trace = testing::internal::GetCapturedStderr();
  want_debug_spew = FALSE;
  expansion.list.assign(list.begin(), list.end());
  expansion.cut = trace.find("already in requires chain") != std::string::npos;
  return expansion;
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

// ---------------------------------------------------------------------------
// Random graphs.

enum class Shape { acyclic, any_edges, acyclic_plus_back_edge, lattice };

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
      keys_.push_back("k" + std::to_string(key));
      Package& package = graph.add(keys_.back());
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
    if (plan.shape == Shape::acyclic_plus_back_edge) {
      std::size_t from = below(plan.size);
      std::size_t to = below(from + 1);  // itself or one before it
      graph.at(from)->requires_.push_back(graph.at(to));
      graph.at(from)->requires_private.push_back(graph.at(to));
    }
    return graph;
  }

  Packages requested(const Graph& graph) {
    Packages list;
    std::size_t count = below(5);
    for (std::size_t i = 0; i < count; ++i) list.push_back(graph.at(below(graph.packages.size())));
    return list;
  }

  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng_);
  }

 private:
  // Up to most requirements of package i; in the lattice, the two packages
  // of the next level first.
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
        list.push_back(graph.at(i + 1 + below(size - i - 1)));  // repeats allowed
      }
    }
    return list;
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
      conflict.name = below(5) == 0 ? "elsewhere" : "k" + std::to_string(below(key_count));
      conflict.comparison = static_cast<Comparison>(below(7));
      if (conflict.comparison != CMP_ANY) conflict.version = "2";
      conflict.owner = &package;
      package.conflicts.push_back(conflict);
    }
  }

  std::mt19937 rng_;
  std::vector<std::string> keys_;
};

GraphShape shape_for(unsigned seed, RandomGraph& random) {
  Shape shape = static_cast<Shape>(seed % 4);
  // Walks over every path of a cyclic graph grow fast; keep those small.
  std::size_t most = shape == Shape::any_edges ? 7 : 10;
  return {shape, 1 + random.below(most)};
}

constexpr unsigned kSeeds = 400;

// Runs check on the graph of every seed; no walk may leave a mark behind.
template <typename Check>
void for_each_random_graph(Check check) {
  SwitchesSaved saved;
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomGraph random(seed);
    Graph graph = random.build(shape_for(seed, random));
    check(seed, random, graph);
    ASSERT_TRUE(graph.unmarked());
  }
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

// The walk in first order lists the first occurrence of each package of the
// expansion over every path, and declines exactly when that expansion was cut.
TEST(ClosureDifferential, FirstOrderEqualsFirstOccurrencesOfTheWalkOverEveryPath) {
  for_each_random_graph([](unsigned, RandomGraph&, const Graph& graph) {
    for (const auto& package : graph.packages) {
      for (bool include_private : {false, true}) {
        Expansion literal = literal_expansion(*package, include_private);
        std::optional<Packages> once = closure_in_first_order(*package, include_private);
        EXPECT_EQ(once.has_value(), !literal.cut);
        if (once) {
          EXPECT_EQ(*once, first_occurrences(literal.list));
        }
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
    const Packages& required = include_private ? current->requires_private : current->requires_;
    pending.insert(pending.end(), required.rbegin(), required.rend());
  }
  return order;
}

// Cycles included: the walk that skips them lists what the plain walk lists,
// and without a cycle it is the walk in first order.
TEST(ClosureDifferential, EachPackageOnceEqualsAWalkOverASetOfSeenPackages) {
  for_each_random_graph([](unsigned, RandomGraph&, const Graph& graph) {
    for (const auto& package : graph.packages) {
      for (bool include_private : {false, true}) {
        Packages once = closure_each_package_once(*package, include_private);
        EXPECT_EQ(once, seen_set_preorder(*package, include_private));
        if (std::optional<Packages> first = closure_in_first_order(*package, include_private)) {
          EXPECT_EQ(once, *first);
        }
      }
    }
  });
}

TEST(ClosureDifferential, ReportedConflictEqualsTheWalkOverEveryPath) {
  unsigned reported = 0;
  for_each_random_graph([&](unsigned, RandomGraph&, const Graph& graph) {
    for (const auto& package : graph.packages) {
      std::string fast = conflict_message([&] { check_conflicts(*package); });
      std::string literal = conflict_message([&] { check_conflicts_literal(*package); });
      EXPECT_EQ(fast, literal) << "package " << package->key;
      reported += !fast.empty();
    }
  });
  EXPECT_GT(reported, kSeeds / 4);  // the graphs do make conflicts fire
}

// ---------------------------------------------------------------------------
// Hand-made cases where keeping by key and skipping by object part ways.

// x and its twin are two objects under one key (a file loaded twice by file
// name); a requires x, the twin is requested after a.
TEST(ClosureOnce, TwinUnderOneKeyKeepsTheLastOccurrence) {
  SwitchesSaved saved;
  Graph graph;
  Package& a = graph.add("a");
  Package& x = graph.add("/x");
  Package& twin = graph.add("/x");
  Package& b = graph.add("b");
  a.requires_ = {&x, &b};
  b.requires_ = {&x};
  Packages requested = {&a, &twin};
  Packages expected = {&a, &b, &twin};
  EXPECT_EQ(literal_closure(requested, false), expected);
  EXPECT_EQ(packages_closure(requested, false), expected);
  requested = {&twin, &a};
  expected = {&a, &b, &x};
  EXPECT_EQ(literal_closure(requested, false), expected);
  EXPECT_EQ(packages_closure(requested, false), expected);
}

TEST(ClosureOnce, DebugWalksEveryPathWithItsTrace) {
  SwitchesSaved saved;
  Graph graph;
  Package& alpha = graph.add("alpha");
  Package& beta = graph.add("beta");
  Package& gamma = graph.add("gamma");
  alpha.requires_ = {&gamma, &beta};
  beta.requires_ = {&gamma};
  want_debug_spew = TRUE;
  testing::internal::CaptureStderr();
  Packages order = packages_closure({&alpha}, false);
  std::string trace = testing::internal::GetCapturedStderr();
  want_debug_spew = FALSE;
  EXPECT_EQ(order, (Packages{&alpha, &beta, &gamma}));
  EXPECT_EQ(trace,
            "  pre-remove: alpha gamma beta gamma\n"
            "Removing duplicate package gamma\n"
            " post-remove: alpha beta gamma\n");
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
// last one. With a cycle (the last one requires c0 again) both the flags and
// the conflict check walk every path.
Graph long_chain(std::size_t length, bool cycle) {
  Graph graph;
  for (std::size_t i = 0; i < length; ++i) {
    Package& package = graph.add("c" + std::to_string(i));
    package.version = "1";
    package.cflags = {{CFLAGS_OTHER, "-Dc" + std::to_string(i)}};
    package.libs = {{LIBS_l, "-lc" + std::to_string(i)}};
  }
  for (std::size_t i = 0; i + 1 < length; ++i) {
    graph.at(i)->requires_ = {graph.at(i + 1)};
    graph.at(i)->requires_private = {graph.at(i + 1)};
  }
  if (cycle) {
    graph.at(length - 1)->requires_ = {graph.at(0)};
    graph.at(length - 1)->requires_private = {graph.at(0)};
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
    Packages requested = {graph.at(0)};
    on_small_stack([&] {
      flags = packages_get_flags(requested, CFLAGS_OTHER | LIBS_l);
      message = conflict_message([&] { check_conflicts(*graph.at(0)); });
    });
    EXPECT_EQ(flags, expected);
    EXPECT_EQ(message, expected_conflict);
    EXPECT_TRUE(graph.unmarked());
  }
}

}  // namespace
