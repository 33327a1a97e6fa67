#include "flags.h"

#include <algorithm>
#include <string_view>

#include "diagnostics.h"
#include "key_table.h"
#include "registry.h"
#include "switches.h"

namespace {

const std::vector<Package*>& requirements_of(const Package& package, bool include_private) {
  return include_private ? package.requires_private : package.requires_;
}

// One package of a walk's current chain and how many of its requirements,
// counted from the back, the walk has taken.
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
Package* next_requirement(Frame& frame, bool include_private) {
  const std::vector<Package*>& requirements = requirements_of(*frame.package, include_private);
  if (frame.taken == requirements.size()) return nullptr;
  return requirements[frame.taken++];
}

enum WalkMark : std::uint8_t { unmet = 0, entered = 1, finished = 2 };

// A depth-first walk that meets every package object once and gives up when
// it meets a package on its own chain again: a requirement cycle. It lists
// the packages as it enters them, taking requirements in list order
// (pre_order_first_to_last), or as it finishes them, taking requirements from
// the last to the first (post_order_last_to_first). Its marks go with it.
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

  // Walks from root unless an earlier walk finished it; false on a cycle.
  bool walk(Package* root) {
    if (root->walk_mark == finished) return true;
    enter(root);
    while (!chain_.empty()) {
      Package* next = order_ == pre_order_first_to_last
                          ? next_requirement(chain_.back(), include_private_)
                          : next_requirement_from_back(chain_.back(), include_private_);
      if (!next) {
        finish();
      } else if (next->walk_mark == entered) {
        return false;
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

  void finish() {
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
  WalkOnce walk(include_private, WalkOnce::post_order_last_to_first);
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

void spew_package_list(const char* name, const std::vector<Package*>& list) {
  if (!want_debug_spew) return;
  std::string line = std::string(" ") + name + ":";
  for (const Package* package : list) line += " " + package->key;
  debug_spew("%s\n", line.c_str());
}

// The closure over every path, with its trace.
std::vector<Package*> literal_closure(const std::vector<Package*>& packages,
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

// The closures of one packages_get_flags call. Under --debug (or when every
// path is to be walked) each section walks its own, since each walk traces;
// otherwise sections that follow the same requirement lists share one.
class SectionClosures {
 public:
  SectionClosures(const std::vector<Package*>& packages, bool every_path)
      : packages_(packages), every_path_(every_path) {}

  std::vector<Package*> get(bool include_private) {
    if (every_path_ || want_debug_spew) return literal_closure(packages_, include_private);
    std::optional<std::vector<Package*>>& shared = shared_[include_private];
    if (!shared) shared = packages_closure(packages_, include_private);
    return *shared;
  }

 private:
  const std::vector<Package*>& packages_;
  bool every_path_;
  std::optional<std::vector<Package*>> shared_[2];
};

std::vector<const Flag*> fill_list(std::vector<Package*> list, std::uint8_t mask,
                                   bool in_path_order) {
  if (in_path_order) {
    spew_package_list("original", list);
    packages_sort_by_path_position(list);
    spew_package_list("  sorted", list);
  }
  return merge_flag_lists(list, mask);
}

std::string get_multi_merged(SectionClosures& closures, std::uint8_t mask, bool in_path_order,
                             bool include_private) {
  return flag_list_to_string(
      flag_list_strip_duplicates(fill_list(closures.get(include_private), mask, in_path_order)));
}

bool same_flag(const Flag& a, const Flag& b) { return a.kind == b.kind && a.text == b.text; }

std::string get_flags(const std::vector<Package*>& packages, std::uint8_t mask, bool every_path) {
  SectionClosures closures(packages, every_path);
  std::string result;
  auto add_section = [&](const char* debug_format, std::uint8_t section_mask, bool in_path_order,
                         bool include_private) {
    std::string section = get_multi_merged(closures, section_mask, in_path_order, include_private);
    debug_spew(debug_format, section.c_str());
    result += section;
  };
  bool private_libs = !ignore_private_libs;
  if (mask & CFLAGS_OTHER)
    add_section("adding CFLAGS_OTHER string \"%s\"\n", CFLAGS_OTHER, false, true);
  if (mask & CFLAGS_I) add_section("adding CFLAGS_I string \"%s\"\n", CFLAGS_I, true, true);
  if (mask & LIBS_L) add_section("adding LIBS_L string \"%s\"\n", LIBS_L, true, private_libs);
  if (mask & (LIBS_OTHER | LIBS_l)) {
    add_section("adding LIBS_OTHER | LIBS_l string \"%s\"\n", mask & (LIBS_OTHER | LIBS_l), false,
                private_libs);
  }
  debug_spew("returning flags string \"%s\"\n", result.c_str());
  return result;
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

std::optional<std::vector<Package*>> closure_in_first_order(Package& package,
                                                            bool include_private) {
  WalkOnce walk(include_private, WalkOnce::pre_order_first_to_last);
  if (!walk.walk(&package)) return std::nullopt;
  return walk.take_met();
}

std::vector<Package*> packages_closure(const std::vector<Package*>& packages,
                                       bool include_private) {
  if (!want_debug_spew) {
    if (std::optional<std::vector<Package*>> once = closure_walked_once(packages, include_private))
      return std::move(*once);
  }
  return literal_closure(packages, include_private);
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

void packages_sort_by_path_position(std::vector<Package*>& list) {
  auto by_position = [](const Package* a, const Package* b) {
    return a->path_position < b->path_position;
  };
  // Packages of one directory are in order already; a stable sort would
  // still merge them all.
  if (std::is_sorted(list.begin(), list.end(), by_position)) return;
  std::stable_sort(list.begin(), list.end(), by_position);
}

std::vector<const Flag*> merge_flag_lists(const std::vector<Package*>& list, std::uint8_t mask) {
  std::vector<const Flag*> merged;
  for (const Package* package : list) {
    const std::vector<Flag>& flags = (mask & LIBS_ANY) ? package->libs : package->cflags;
    for (const Flag& flag : flags) {
      if (flag.kind & mask) merged.push_back(&flag);
    }
  }
  return merged;
}

std::vector<const Flag*> flag_list_strip_duplicates(const std::vector<const Flag*>& flags) {
  std::vector<const Flag*> kept;
  for (const Flag* flag : flags) {
    if (!kept.empty() && same_flag(*kept.back(), *flag)) {
      debug_spew(" removing duplicate \"%s\"\n", flag->text.c_str());
    } else {
      kept.push_back(flag);
    }
  }
  return kept;
}

std::string flag_list_to_string(const std::vector<const Flag*>& flags) {
  std::string text;
  for (const Flag* flag : flags) {
    if (qxsysrootdir && sysroot_mode == SysrootMode::classic &&
        (flag->kind == LIBS_L || flag->kind == CFLAGS_I)) {
      text += '-';
      text += flag->text[1];
      text += *qxsysrootdir;
      text.append(flag->text, 2);
    } else {
      text += flag->text;
    }
    text += ' ';
  }
  return text;
}

std::string packages_get_flags(const std::vector<Package*>& packages, std::uint8_t mask) {
  return get_flags(packages, mask, false);
}

std::string packages_get_flags_literal(const std::vector<Package*>& packages, std::uint8_t mask) {
  return get_flags(packages, mask, true);
}
