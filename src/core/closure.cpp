// Why meeting each package once gives the answer of the walk over every path,
// requirement cycles included.
//
// Flag assembly keeps the last occurrence of each key of the expansion over
// every path; read backwards (the requested packages and each requirement
// list from the last to the first, each package after its requirements)
// that is keeping the first occurrence. The conflict check wants first
// occurrences read forwards. Either way a walk that meets each package once
// is the walk over every path with some requirements skipped: those that
// lead to a package it has entered before. On the chain, the walk over every
// path cuts them too. Off the chain, the package has been finished, and a
// package is finished only once each of its requirements has been entered.
// So along any path from it that avoids the current chain every package has
// been entered, and finished: the first one that had not been would be a
// requirement of a finished package. Its expansion, which follows exactly
// those paths, adds no first occurrence. The walks meet package objects; two
// objects under one key (a file loaded again by its path) are dealt with
// afterwards, since keeping the first occurrence of each object and then the
// first of each key keeps the first of each key.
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

// Whether a walk has entered a package and whether it has finished it; and,
// for the walk that looks for cycles, whether it leads to one.
enum WalkMark : std::uint8_t { unmet = 0, entered = 1, finished = 2, leads_to_cycle = 4 };

// A depth-first walk that meets every package object once. It lists the
// packages as it enters them, taking requirements in list order
// (pre_order_first_to_last), or as it finishes them, taking requirements from
// the last to the first (post_order_last_to_first); a requirement it has
// entered before, on its chain or finished, is skipped. Flag assembly needs
// the post order from the back, the order of last occurrences; the others
// the pre order from the front, that of first occurrences. Its marks go with
// it.
class WalkOnce {
 public:
  enum Order { pre_order_first_to_last, post_order_last_to_first };

  WalkOnce(bool include_private, Order order) : include_private_(include_private), order_(order) {}
  ~WalkOnce() {
    for (Package* package : met_) package->walk_mark = unmet;
    for (const Frame& frame : chain_) frame.package->walk_mark = unmet;
  }
  WalkOnce(const WalkOnce&) = delete;
  WalkOnce& operator=(const WalkOnce&) = delete;

  // Walks from root unless an earlier walk finished it.
  void walk(Package* root) {
    if (root->walk_mark != unmet) return;
    if (order_ == pre_order_first_to_last) {
      walk_from<true>(root);
    } else {
      walk_from<false>(root);
    }
  }

  // The packages in the walk's order, once the walks are done; their marks go.
  std::vector<Package*> take_met() {
    for (Package* package : met_) package->walk_mark = unmet;
    return std::move(met_);
  }

 private:
  // The loop of a walk, its order fixed when it is compiled: it runs once
  // per requirement entry of the closure.
  template <bool kFromFront>
  void walk_from(Package* root) {
    enter(root);
    while (!chain_.empty()) {
      Package* next = kFromFront ? next_requirement_from_front(chain_.back(), include_private_)
                                 : next_requirement_from_back(chain_.back(), include_private_);
      if (!next) {
        leave();
      } else if (next->walk_mark == unmet) {
        enter(next);
      }
    }
  }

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
  std::vector<Frame> chain_;
  std::vector<Package*> met_;
};

// Whether no two packages of the list share a key: so when each is the
// package cached under its key (a key has one package in the cache).
bool keys_known_distinct(const std::vector<Package*>& list) {
  return std::all_of(list.begin(), list.end(),
                     [](Package* package) { return find_loaded_package(package->key) == package; });
}

// The order in which the walk finishes the packages is that of their last
// occurrences, reversed; only objects that share a key leave repeats to
// remove.
std::vector<Package*> closure_walked_once(const std::vector<Package*>& packages,
                                          bool include_private) {
  WalkOnce walk(include_private, WalkOnce::post_order_last_to_first);
  for (auto it = packages.rbegin(); it != packages.rend(); ++it) walk.walk(*it);
  std::vector<Package*> backwards = walk.take_met();
  std::reverse(backwards.begin(), backwards.end());
  if (keys_known_distinct(backwards)) return backwards;
  return package_list_strip_duplicates(backwards);
}

// The notes of the conflict check's trace (CycleNotes). A package's closure
// can grow only where it holds a package still loading, whose requirement
// list is empty until loading completes it, just before its check. So a
// closure found acyclic stays so until a package it met unchecked is checked;
// the epoch counts those checks (one per package at most, so it stays well
// within the notes' 30 bits). Notes live in the packages, which a reset
// discards, so the epoch needs no reset of its own.
std::uint32_t trace_epoch = 2;
constexpr std::uint32_t kAcyclicForGood = 1;

bool known_acyclic(const Package& package) {
  const CycleNotes& notes = package.cycle_notes;
  return notes.checked && (notes.acyclic_in == kAcyclicForGood || notes.acyclic_in == trace_epoch);
}

// Whether the requirements alone show the closure acyclic: each is known to
// be, or is unchecked without requirements of its own (still loading).
bool requirements_show_acyclic(const Package& package) {
  return std::all_of(package.requires_private.begin(), package.requires_private.end(),
                     [&](const Package* required) {
                       if (required == &package) return false;
                       if (!required->cycle_notes.checked) return required->requires_private.empty();
                       return known_acyclic(*required);
                     });
}

// Notes the acyclic closure of package, whose other packages are met: for
// good, unless it met packages still to be checked (which it now relies on)
// or closures acyclic in this epoch only.
void note_acyclic(Package& package, const std::vector<Package*>& met) {
  bool for_good = true;
  for (Package* other : met) {
    if (other == &package) continue;
    if (!other->cycle_notes.checked) {
      other->cycle_notes.relied_on = true;
      for_good = false;
    } else if (other->cycle_notes.acyclic_in != kAcyclicForGood) {
      for_good = false;
    }
  }
  package.cycle_notes.acyclic_in = for_good ? kAcyclicForGood : trace_epoch;
}

// Marks the packages of the closure over requires_private that lead to a
// requirement cycle: that lie on one or require one that does. A depth-first
// walk that meets each package once: a package leads to a cycle when one of
// its requirements is on the walk's chain or leads to one. Packages known to
// be acyclic are not entered. Its marks go with it.
class CycleLeads {
 public:
  explicit CycleLeads(Package& root) {
    enter(&root);
    while (!chain_.empty()) {
      Frame& frame = chain_.back();
      Package* next = next_requirement_from_front(frame, true);
      if (!next) {
        leave();
      } else if (next->walk_mark & (entered | leads_to_cycle)) {
        frame.package->walk_mark |= leads_to_cycle;  // on the chain, or finished and leading
      } else if (next->walk_mark == unmet && !known_acyclic(*next)) {
        enter(next);
      }
    }
  }
  ~CycleLeads() {
    for (Package* package : met_) package->walk_mark = unmet;
  }
  CycleLeads(const CycleLeads&) = delete;
  CycleLeads& operator=(const CycleLeads&) = delete;

  static bool leads(const Package& package) { return package.walk_mark & leads_to_cycle; }
  const std::vector<Package*>& met() const { return met_; }

 private:
  void enter(Package* package) {
    package->walk_mark = entered;
    chain_.push_back({package, 0});
    met_.push_back(package);
  }

  void leave() {
    Package* package = chain_.back().package;
    chain_.pop_back();
    bool leads_on = leads(*package);
    package->walk_mark = finished | (leads_on ? leads_to_cycle : 0);
    if (leads_on && !chain_.empty()) chain_.back().package->walk_mark |= leads_to_cycle;
  }

  std::vector<Frame> chain_;
  std::vector<Package*> met_;
};

// The trace of recursive_fill_list from root over requires_private: a
// requirement that leads to no cycle writes no line, whatever its chain, and
// is not walked; each requirement walked has a line below it.
void spew_cuts_of_leading_requirements(Package& root) {
  std::vector<Frame> chain;
  auto enter = [&](Package* package) {
    package->in_requires_chain = true;
    chain.push_back({package, 0});
  };
  enter(&root);
  while (!chain.empty()) {
    Package* next = next_requirement_from_back(chain.back(), true);
    if (!next) {
      chain.back().package->in_requires_chain = false;
      chain.pop_back();
    } else if (next->in_requires_chain) {
      debug_spew("Package %s already in requires chain, skipping\n", next->key.c_str());
    } else if (CycleLeads::leads(*next)) {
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
  for (const Package* package : list) line.append(" ").append(package->key.view());
  debug_spew("%s\n", line.c_str());
}

std::vector<Package*> packages_closure(const std::vector<Package*>& packages,
                                       bool include_private) {
  if (want_debug_spew) return packages_closure_literal(packages, include_private);
  return closure_walked_once(packages, include_private);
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

std::vector<Package*> closure_each_package_once(Package& package, bool include_private) {
  WalkOnce walk(include_private, WalkOnce::pre_order_first_to_last);
  walk.walk(&package);
  return walk.take_met();
}

void spew_requires_chain_skips(Package& package) {
  if (!want_debug_spew) return;
  CycleNotes& notes = package.cycle_notes;
  if (notes.relied_on) {
    ++trace_epoch;  // closures that met it while it was loading may have grown
    notes.relied_on = false;
  }
  notes.checked = true;
  if (requirements_show_acyclic(package)) {
    note_acyclic(package, package.requires_private);
    return;
  }
  CycleLeads leads(package);
  if (!CycleLeads::leads(package)) {
    note_acyclic(package, leads.met());
    return;
  }
  notes.acyclic_in = 0;
  spew_cuts_of_leading_requirements(package);
}
