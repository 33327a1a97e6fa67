#include "closure.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "diagnostics.h"
#include "key_table.h"
#include "registry.h"

namespace {

const ArenaList<Package*>& requirements_of(const Package& package, bool include_private) {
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
  const ArenaList<Package*>& requirements = requirements_of(*frame.package, include_private);
  if (frame.taken == requirements.size()) return nullptr;
  return requirements[requirements.size() - 1 - frame.taken++];
}

// The next requirement of the frame's package, from the first to the last.
Package* next_requirement_from_front(Frame& frame, bool include_private) {
  const ArenaList<Package*>& requirements = requirements_of(*frame.package, include_private);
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

// Read backwards, the expansion over every path takes the requested packages
// and each requirement list from the back and puts each package after its
// own expansion; so it meets every package first at the package's last
// occurrence. Without a cycle, a package met again has had its whole
// expansion met already, and skipping it loses no first meeting: the order in
// which the walk below finishes the packages is that of their last
// occurrences, reversed. Keeping the first of each key there and reversing
// again is what the removal of repeats (the last of each key stays) does to
// the expansion over every path.
std::optional<std::vector<Package*>> closure_walked_once(const std::vector<Package*>& packages,
                                                         bool include_private) {
  WalkOnce walk(include_private, WalkOnce::post_order_last_to_first, WalkOnce::give_up);
  for (auto it = packages.rbegin(); it != packages.rend(); ++it) {
    if (!walk.walk(*it)) return std::nullopt;
  }
  std::vector<Package*> backwards = walk.take_met();
  std::reverse(backwards.begin(), backwards.end());
  // The walk met each package object once; only objects that share a key
  // leave repeats to remove.
  if (keys_known_distinct(backwards)) return backwards;
  return package_list_strip_duplicates(backwards);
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
  for (const Package* package : list) line.append(" ").append(package->key.view());
  debug_spew("%s\n", line.c_str());
}

std::vector<Package*> packages_closure(const std::vector<Package*>& packages,
                                       bool include_private) {
  if (!want_debug_spew) {
    if (std::optional<std::vector<Package*>> once = closure_walked_once(packages, include_private))
      return std::move(*once);
  }
  return packages_closure_literal(packages, include_private);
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

std::optional<std::vector<Package*>> closure_in_first_order(Package& package,
                                                            bool include_private) {
  WalkOnce walk(include_private, WalkOnce::pre_order_first_to_last, WalkOnce::give_up);
  if (!walk.walk(&package)) return std::nullopt;
  return walk.take_met();
}

std::vector<Package*> closure_each_package_once(Package& package, bool include_private) {
  WalkOnce walk(include_private, WalkOnce::pre_order_first_to_last, WalkOnce::skip);
  walk.walk(&package);
  return walk.take_met();
}
