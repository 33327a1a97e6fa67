// Why the walks that skip give the answer of the walk over every path.
//
// Flag assembly keeps the last occurrence of each key of the expansion E over
// every path (E(v) is v, then E(r) for each requirement r in list order, a
// requirement on the current chain cut). Read backwards (the requested
// packages and every requirement list from the back, each package after its
// requirements) that is keeping the first occurrence; the conflict check
// wants first occurrences read forwards. Either way a walk may skip any
// requirement whose expansion holds only packages it has met: that adds no
// first occurrence. Which packages E(v) holds depends on the chain above v
// only through the chain members that v reaches, and a chain member that v
// reaches lies in v's strongly connected set (it reaches v too, down the
// chain). So outside the sets of packages that require each other E(v) is the
// same on every path, and once v is walked every later meeting of v is
// skipped: the walk that meets each package once, which is all an acyclic
// graph needs. Inside such a set the walk follows the chains, and skips a
// requirement r when every package that r reaches without passing the chain
// has been met: a search through the members of r's set that stops at the
// chain, fails at a package not met, and needs every other set it leads to
// met whole. A walk into a package that is not skipped meets a new package
// before it ends, so there are at most as many such walks as packages times
// the chain's length; only a large set that requires itself in many ways
// makes that many, and kCycleStepLimit bounds them. The walks meet package
// objects; two objects under one key (a file loaded again by its path) are
// resolved afterwards, since keeping the first occurrence of each object and
// then the first of each key keeps the first of each key.
#include "closure.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics.h"
#include "key_table.h"
#include "registry.h"
#include "requirement_graph.h"

namespace {

const std::vector<Package*>& requirements_of(const Package& package, bool include_private) {
  return include_private ? package.requires_private : package.requires_;
}

// One package of a walk's current chain and how many of its requirements the
// walk has taken.
struct Frame {
  Package* package;
  std::size_t taken;
};

// The next requirement of the frame's package, from the last to the first;
// null when all are taken.
Package* next_requirement_from_back(Frame& frame, bool include_private) {
  const std::vector<Package*>& requirements = requirements_of(*frame.package, include_private);
  if (frame.taken == requirements.size()) return nullptr;
  return requirements[requirements.size() - 1 - frame.taken++];
}

// The next requirement of the frame's package, from the first to the last.
Package* next_requirement_from_front(Frame& frame, bool include_private) {
  const std::vector<Package*>& requirements = requirements_of(*frame.package, include_private);
  if (frame.taken == requirements.size()) return nullptr;
  return requirements[frame.taken++];
}

enum WalkMark : std::uint8_t { unmet = 0, entered = 1, finished = 2 };

// A depth-first walk that meets every package object once. It lists the
// packages as it enters them, taking requirements in list order
// (pre_order_first_to_last), or as it finishes them, taking requirements from
// the last to the first (post_order_last_to_first). A package met again while
// it is on the chain closes a requirement cycle: the walk then gives up, or
// skips it as it skips a package it has finished. Its marks go with it.
//
// Every walk that meets each package once is one of these. Stand-ins for the
// walk over every path give up on a cycle; the checker's closure and the
// --uninstalled test, which want the set of packages, skip. Flag assembly
// needs the post order from the back, the order of last occurrences; the
// others the pre order from the front, that of first occurrences.
class WalkOnce {
 public:
  enum Order { pre_order_first_to_last, post_order_last_to_first };
  enum OnCycle { give_up, skip };

  WalkOnce(bool include_private, Order order, OnCycle on_cycle)
      : include_private_(include_private), order_(order), on_cycle_(on_cycle) {}
  ~WalkOnce() {
    for (Package* package : met_) package->walk_mark = unmet;
    for (const Frame& frame : chain_) frame.package->walk_mark = unmet;
  }
  WalkOnce(const WalkOnce&) = delete;
  WalkOnce& operator=(const WalkOnce&) = delete;

  // Walks from root unless an earlier walk finished it; false when it gave up.
  bool walk(Package* root) {
    if (root->walk_mark == finished) return true;
    enter(root);
    while (!chain_.empty()) {
      Package* next = order_ == pre_order_first_to_last
                          ? next_requirement_from_front(chain_.back(), include_private_)
                          : next_requirement_from_back(chain_.back(), include_private_);
      if (!next) {
        leave();
      } else if (next->walk_mark == entered) {
        if (on_cycle_ == give_up) return false;
      } else if (next->walk_mark == unmet) {
        enter(next);
      }
    }
    return true;
  }

  // The packages in the walk's order, once the walks are done; their marks go.
  std::vector<Package*> take_met() {
    for (Package* package : met_) package->walk_mark = unmet;
    return std::move(met_);
  }

 private:
  void enter(Package* package) {
    package->walk_mark = entered;
    chain_.push_back({package, 0});
    if (order_ == pre_order_first_to_last) met_.push_back(package);
  }

  // The innermost package has no requirement left to take.
  void leave() {
    Package* package = chain_.back().package;
    chain_.pop_back();
    package->walk_mark = finished;
    if (order_ == post_order_last_to_first) met_.push_back(package);
  }

  bool include_private_;
  Order order_;
  OnCycle on_cycle_;
  std::vector<Frame> chain_;
  std::vector<Package*> met_;
};

// Whether no two packages of the list share a key: so when each is the
// package cached under its key (a key has one package in the cache).
bool keys_known_distinct(const std::vector<Package*>& list) {
  return std::all_of(list.begin(), list.end(),
                     [](Package* package) { return find_loaded_package(package->key) == package; });
}

// The packages of a walk's answer, met backwards and reversed; only objects
// that share a key leave repeats to remove.
std::vector<Package*> in_flag_order(std::vector<Package*> backwards) {
  std::reverse(backwards.begin(), backwards.end());
  if (keys_known_distinct(backwards)) return backwards;
  return package_list_strip_duplicates(backwards);
}

// Without a cycle, a package met again has had its whole expansion met
// already: the order in which the walk below finishes the packages is that of
// their last occurrences, reversed.
std::optional<std::vector<Package*>> closure_walked_once(const std::vector<Package*>& packages,
                                                         bool include_private) {
  WalkOnce walk(include_private, WalkOnce::post_order_last_to_first, WalkOnce::give_up);
  for (auto it = packages.rbegin(); it != packages.rend(); ++it) {
    if (!walk.walk(*it)) return std::nullopt;
  }
  return in_flag_order(walk.take_met());
}

using Node = RequirementGraph::Node;
using Component = RequirementGraph::Component;

// The message that ends a walk past kCycleStepLimit: the packages of the set
// it was in, the first ten by name.
[[noreturn]] void too_costly(const RequirementGraph& graph, Component component) {
  constexpr std::size_t kNamed = 10;
  std::span<const Node> members = graph.members(component);
  std::string names;
  for (std::size_t i = 0; i < members.size() && i < kNamed; ++i) {
    names += (i == 0 ? "'" : ", '") + graph.package(members[i])->key + "'";
  }
  if (members.size() > kNamed) names += " and " + std::to_string(members.size() - kNamed) + " more";
  fatal(FatalChannel::verbose_error,
        "Packages %s require each other in too many ways to expand (more than %llu steps)\n",
        names.c_str(), static_cast<unsigned long long>(kCycleStepLimit));
}

// The expansion over every path, walked with the requirements skipped that
// add no first occurrence (see the top of the file). It lists each package
// object once, as the expansion first meets it: forwards, entering packages
// and taking requirements first to last; or backwards, finishing packages and
// taking requirements from the last to the first.
class ExpansionWalk {
 public:
  enum Direction { forwards, backwards };

  ExpansionWalk(const RequirementGraph& graph, Direction direction)
      : graph_(graph),
        direction_(direction),
        met_node_(graph.size(), 0),
        on_chain_(graph.size(), 0),
        skipped_in_(graph.size(), 0),
        searched_(graph.size(), 0),
        whole_(graph.component_count(), 0),
        unmet_members_(graph.component_count(), 0) {
    for (Component c = 0; c < graph.component_count(); ++c) {
      unmet_members_[c] = static_cast<std::uint32_t>(graph.members(c).size());
    }
    list_exits();
  }

  // Walks the expansion of root, from an empty chain.
  void walk(Node root) {
    if (adds_nothing(root)) return;
    enter(root, true);
    while (!chain_.empty()) {
      Frame& frame = chain_.back();
      std::optional<Node> next = next_requirement(frame);
      if (!next) {
        leave();
        continue;
      }
      Component component = graph_.component(frame.node);
      count_step(component);
      if (on_chain_[*next] || skipped_in_[*next] == frame.id) continue;
      if (adds_nothing(*next)) {
        skipped_in_[*next] = frame.id;
        continue;
      }
      enter(*next, graph_.component(*next) != component);
    }
  }

  // The packages in the order met.
  std::vector<Package*> take_met() { return std::move(met_); }

 private:
  // A package on the chain; id tells this walk into it from every other.
  struct Frame {
    Node node;
    std::uint32_t taken;
    std::uint32_t id;
    bool from_outside;  // entered from another set (or as a root): its chain there is empty
  };

  std::optional<Node> next_requirement(Frame& frame) const {
    std::span<const Node> required = graph_.requirements(frame.node);
    if (frame.taken == required.size()) return std::nullopt;
    std::size_t at = frame.taken++;
    return direction_ == forwards ? required[at] : required[required.size() - 1 - at];
  }

  void enter(Node node, bool from_outside) {
    on_chain_[node] = 1;
    chain_.push_back({node, 0, ++frame_ids_, from_outside});
    if (direction_ == forwards) meet(node);
  }

  // Its expansion is met whole; entered from outside its set, so is all that
  // the set reaches. The frame below needs it no more.
  void leave() {
    Frame frame = chain_.back();
    chain_.pop_back();
    on_chain_[frame.node] = 0;
    if (direction_ == backwards) meet(frame.node);
    if (frame.from_outside) whole_[graph_.component(frame.node)] = 1;
    if (!chain_.empty()) skipped_in_[frame.node] = chain_.back().id;
  }

  void meet(Node node) {
    if (met_node_[node]) return;
    met_node_[node] = 1;
    met_.push_back(graph_.package(node));
    --unmet_members_[graph_.component(node)];
  }

  // Whether every package that the expansion of node (below the current
  // chain) holds has been met. Outside a cycle that is whether the set is
  // whole, since a package of its own there is met when its walk ends.
  bool adds_nothing(Node node) {
    Component component = graph_.component(node);
    if (is_whole(component)) return true;
    if (!graph_.cyclic(component) || !met_node_[node]) return false;
    return reach_is_met(node);
  }

  // Whether all that the set reaches has been met: its walk from outside is
  // done, or each of its members is met and each set it leads to is whole.
  bool is_whole(Component component) {
    if (whole_[component]) return true;
    if (unmet_members_[component] != 0) return false;
    std::uint32_t& cursor = exit_cursor_[component];
    while (cursor < first_exit_[component + 1] && whole_[exits_[cursor]]) ++cursor;
    if (cursor < first_exit_[component + 1]) return false;
    whole_[component] = 1;
    return true;
  }

  // Searches the members of node's set that node reaches without passing the
  // chain: each must be met, and each other set they lead to whole.
  bool reach_is_met(Node node) {
    Component component = graph_.component(node);
    ++search_stamp_;
    queue_.assign(1, node);
    searched_[node] = search_stamp_;
    for (std::size_t i = 0; i < queue_.size(); ++i) {
      Node member = queue_[i];
      if (!met_node_[member]) return false;
      for (Node required : graph_.requirements(member)) {
        count_step(component);
        if (graph_.component(required) != component) {
          if (!is_whole(graph_.component(required))) return false;
        } else if (!on_chain_[required] && searched_[required] != search_stamp_) {
          searched_[required] = search_stamp_;
          queue_.push_back(required);
        }
      }
    }
    return true;
  }

  // Outside a cycle a walk is linear; inside one its steps are counted.
  void count_step(Component component) {
    if (graph_.cyclic(component) && ++steps_ > kCycleStepLimit) too_costly(graph_, component);
  }

  // The other sets that each set leads to, each once.
  void list_exits() {
    std::vector<std::uint32_t> listed_for(graph_.component_count(), 0);
    for (Component c = 0; c < graph_.component_count(); ++c) {
      first_exit_.push_back(static_cast<std::uint32_t>(exits_.size()));
      for (Node member : graph_.members(c)) {
        for (Node required : graph_.requirements(member)) {
          Component target = graph_.component(required);
          if (target == c || listed_for[target] == c + 1) continue;
          listed_for[target] = c + 1;
          exits_.push_back(target);
        }
      }
    }
    first_exit_.push_back(static_cast<std::uint32_t>(exits_.size()));
    exit_cursor_.assign(first_exit_.begin(), first_exit_.end() - 1);
  }

  const RequirementGraph& graph_;
  Direction direction_;
  std::vector<std::uint8_t> met_node_;
  std::vector<std::uint8_t> on_chain_;
  // The frame in which the node was last found to add nothing: its repeats
  // in the same list add nothing either.
  std::vector<std::uint32_t> skipped_in_;
  std::vector<std::uint32_t> searched_;  // the stamp of the last search that reached it
  std::vector<std::uint8_t> whole_;
  std::vector<std::uint32_t> unmet_members_;
  // The sets that set c leads to: exits_[first_exit_[c] .. first_exit_[c + 1]);
  // those before exit_cursor_[c] are known to be whole.
  std::vector<std::uint32_t> first_exit_;
  std::vector<Component> exits_;
  std::vector<std::uint32_t> exit_cursor_;
  std::vector<Frame> chain_;
  std::vector<Node> queue_;  // of the search, kept for its capacity
  std::vector<Package*> met_;
  std::uint32_t frame_ids_ = 0;
  std::uint32_t search_stamp_ = 0;
  std::uint64_t steps_ = 0;
};

// The closure with a requirement cycle somewhere in it.
std::vector<Package*> closure_through_cycles(const std::vector<Package*>& packages,
                                             bool include_private) {
  RequirementGraph graph(packages, include_private);
  ExpansionWalk walk(graph, ExpansionWalk::backwards);
  for (std::size_t i = packages.size(); i-- > 0;) walk.walk(graph.root(i));
  return in_flag_order(walk.take_met());
}

bool not_known_acyclic(const Package& package) { return !package.closure_acyclic; }

// Whether each set of the graph leads to a cyclic one (or is one). A set
// leads only to sets with smaller numbers.
std::vector<std::uint8_t> sets_leading_to_cycles(const RequirementGraph& graph) {
  std::vector<std::uint8_t> leads(graph.component_count(), 0);
  for (Component c = 0; c < graph.component_count(); ++c) {
    leads[c] = graph.cyclic(c);
    for (Node member : graph.members(c)) {
      for (Node required : graph.requirements(member)) {
        if (leads[graph.component(required)]) leads[c] = 1;
      }
    }
  }
  return leads;
}

// The trace of recursive_fill_list from the graph's root: requirements that
// lead to no cycle write no line, whatever their chain, and are not walked;
// every requirement walked has a line below it.
void spew_cycle_cuts(const RequirementGraph& graph) {
  std::vector<std::uint8_t> leads = sets_leading_to_cycles(graph);
  if (!leads[graph.component(graph.root(0))]) return;
  std::vector<std::uint8_t> on_chain(graph.size(), 0);
  struct NodeFrame {
    Node node;
    std::size_t taken;
  };
  std::vector<NodeFrame> chain;
  auto enter = [&](Node node) {
    on_chain[node] = 1;
    chain.push_back({node, 0});
  };
  enter(graph.root(0));
  while (!chain.empty()) {
    NodeFrame& frame = chain.back();
    std::span<const Node> requirements = graph.requirements(frame.node);
    if (frame.taken == requirements.size()) {
      on_chain[frame.node] = 0;
      chain.pop_back();
      continue;
    }
    Node next = requirements[requirements.size() - 1 - frame.taken++];
    if (on_chain[next]) {
      debug_spew("Package %s already in requires chain, skipping\n",
                 graph.package(next)->key.c_str());
    } else if (leads[graph.component(next)]) {
      enter(next);
    }
  }
}

}  // namespace

// The recursion of the plain walk with an explicit chain: entering a package
// pushes it, and it goes to the front of the list when its last requirement
// is done.
void recursive_fill_list(Package* package, bool include_private, std::deque<Package*>& list) {
  std::vector<Frame> chain;
  auto enter = [&](Package* entered_package) {
    if (entered_package->in_requires_chain) {
      debug_spew("Package %s already in requires chain, skipping\n", entered_package->key.c_str());
      return;
    }
    entered_package->in_requires_chain = true;
    chain.push_back({entered_package, 0});
  };
  enter(package);
  while (!chain.empty()) {
    if (Package* next = next_requirement_from_back(chain.back(), include_private)) {
      enter(next);
      continue;
    }
    Package* done = chain.back().package;
    chain.pop_back();
    list.push_front(done);
    done->in_requires_chain = false;
  }
}

std::vector<Package*> package_list_strip_duplicates(const std::vector<Package*>& list) {
  KeyTable<bool> seen(list.size());
  std::vector<Package*> kept;
  kept.reserve(list.size());
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (seen.insert((*it)->key, true).second) {
      kept.push_back(*it);
    } else {
      debug_spew("Removing duplicate package %s\n", (*it)->key.c_str());
    }
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

void spew_package_list(const char* name, const std::vector<Package*>& list) {
  if (!want_debug_spew) return;
  std::string line = std::string(" ") + name + ":";
  for (const Package* package : list) line += " " + package->key;
  debug_spew("%s\n", line.c_str());
}

std::vector<Package*> packages_closure(const std::vector<Package*>& packages,
                                       bool include_private) {
  if (want_debug_spew) return packages_closure_literal(packages, include_private);
  if (std::optional<std::vector<Package*>> once = closure_walked_once(packages, include_private))
    return std::move(*once);
  return closure_through_cycles(packages, include_private);
}

std::vector<Package*> packages_closure_literal(const std::vector<Package*>& packages,
                                               bool include_private) {
  std::deque<Package*> expanded;
  for (auto it = packages.rbegin(); it != packages.rend(); ++it) {
    recursive_fill_list(*it, include_private, expanded);
  }
  std::vector<Package*> list(expanded.begin(), expanded.end());
  spew_package_list(" pre-remove", list);
  list = package_list_strip_duplicates(list);
  spew_package_list("post-remove", list);
  return list;
}

std::vector<Package*> closure_in_first_order(Package& package, bool include_private) {
  {
    WalkOnce walk(include_private, WalkOnce::pre_order_first_to_last, WalkOnce::give_up);
    if (walk.walk(&package)) return walk.take_met();
  }
  RequirementGraph graph({&package}, include_private);
  ExpansionWalk walk(graph, ExpansionWalk::forwards);
  walk.walk(graph.root(0));
  return walk.take_met();
}

std::vector<Package*> closure_each_package_once(Package& package, bool include_private) {
  WalkOnce walk(include_private, WalkOnce::pre_order_first_to_last, WalkOnce::skip);
  walk.walk(&package);
  return walk.take_met();
}

void spew_requires_chain_skips(Package& package, bool include_private) {
  if (!want_debug_spew) return;
  const std::vector<Package*>& required = requirements_of(package, include_private);
  if (include_private && std::all_of(required.begin(), required.end(), [&](Package* r) {
        return r != &package && r->closure_acyclic;
      })) {
    package.closure_acyclic = true;
    return;
  }
  RequirementGraph graph({&package}, include_private,
                         include_private ? not_known_acyclic : nullptr);
  spew_cycle_cuts(graph);
}
