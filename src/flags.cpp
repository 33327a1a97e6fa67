/*
 * Turns a set of packages and a flag mask into one string by running the same pipeline once per
 * requested section. fill_list expands and orders the packages and collects their flags, then
 * get_multi_merged collapses repeats and joins the text. Between those stages only pointers into
 * the packages' own flag vectors travel, so the packages must stay alive and unchanged until the
 * string is built. The expansion marks packages through in_requires_chain, so two walks over the
 * same packages must not overlap.
 */
#include "flags.h"

#include <algorithm>
#include <unordered_set>

#include "diagnostics.h"
#include "switches.h"

namespace {

void spew_package_list(const char* name, const std::vector<Package*>& list) {
  if (!want_debug_spew) return;
  std::string line = std::string(" ") + name + ":";
  for (const Package* package : list) line += " " + package->key;
  debug_spew("%s\n", line.c_str());
}

std::vector<const Flag*> fill_list(const std::vector<Package*>& packages, std::uint8_t mask,
                                   bool in_path_order, bool include_private) {
  std::deque<Package*> expanded;
  // Walked backwards because each expansion goes to the front of the deque; the first requested
  // package therefore ends up first.
  for (auto it = packages.rbegin(); it != packages.rend(); ++it) {
    recursive_fill_list(*it, include_private, expanded);
  }
  std::vector<Package*> list(expanded.begin(), expanded.end());
  spew_package_list(" pre-remove", list);
  // Duplicates go before the sort, while list order still reflects dependencies: the copy kept is
  // the one behind everything that requires it. The stable sort then preserves that order among
  // equal path positions.
  list = package_list_strip_duplicates(list);
  spew_package_list("post-remove", list);
  if (in_path_order) {
    spew_package_list("original", list);
    packages_sort_by_path_position(list);
    spew_package_list("  sorted", list);
  }
  return merge_flag_lists(list, mask);
}

std::string get_multi_merged(const std::vector<Package*>& packages, std::uint8_t mask,
                             bool in_path_order, bool include_private) {
  return flag_list_to_string(
      flag_list_strip_duplicates(fill_list(packages, mask, in_path_order, include_private)));
}

bool same_flag(const Flag& a, const Flag& b) { return a.kind == b.kind && a.text == b.text; }

}  // namespace

void recursive_fill_list(Package* package, bool include_private, std::deque<Package*>& list) {
  // The mark covers only the current chain and is cleared on the way out. With A requiring B and B
  // requiring A, the inner A is skipped and the list is A B; a package reached over two separate
  // branches is still listed twice.
  if (package->in_requires_chain) {
    debug_spew("Package %s already in requires chain, skipping\n", package->key.c_str());
    return;
  }
  package->in_requires_chain = true;
  // One list replaces the other rather than adding to it, so requires_private has to hold the
  // public requirements as well.
  const std::vector<Package*>& requirements =
      include_private ? package->requires_private : package->requires_;
  for (auto it = requirements.rbegin(); it != requirements.rend(); ++it) {
    recursive_fill_list(*it, include_private, list);
  }
  list.push_front(package);
  package->in_requires_chain = false;
}

std::vector<Package*> package_list_strip_duplicates(const std::vector<Package*>& list) {
  std::unordered_set<std::string> seen;
  std::vector<Package*> kept;
  // Going backwards makes the first sighting of a key its last occurrence. If A requires B and C,
  // which both require D, then A B D C D becomes A B C D, with D behind both its users.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (seen.insert((*it)->key).second) {
      kept.push_back(*it);
    } else {
      debug_spew("Removing duplicate package %s\n", (*it)->key.c_str());
    }
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

void packages_sort_by_path_position(std::vector<Package*>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Package* a, const Package* b) {
    return a->path_position < b->path_position;
  });
}

std::vector<const Flag*> merge_flag_lists(const std::vector<Package*>& list, std::uint8_t mask) {
  std::vector<const Flag*> merged;
  for (const Package* package : list) {
    // Only one of the two vectors is read, so a mask mixing compiler and linker bits would lose
    // the compiler flags; callers pass one side at a time.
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
    // Only neighbours are compared: -la -la -lb -la becomes -la -lb -la, which keeps the library
    // order a linker depends on.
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
    // With sysroot /sr, -I/usr/include becomes -I/sr/usr/include. The text must start with a dash
    // and one letter, as everything from the third character on is taken as the directory.
    if (qxsysrootdir && (flag->kind == LIBS_L || flag->kind == CFLAGS_I)) {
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
  std::string result;
  // Each debug_format needs exactly one %s, for the section text. Sections can be appended
  // directly because every flag already ends in a blank.
  auto add_section = [&](const char* debug_format, std::uint8_t section_mask, bool in_path_order,
                         bool include_private) {
    std::string section = get_multi_merged(packages, section_mask, in_path_order, include_private);
    debug_spew(debug_format, section.c_str());
    result += section;
  };
  // This setting affects the linker sections alone; compiler flags are gathered over private
  // requirements regardless.
  bool private_libs = !ignore_private_libs;
  if (mask & CFLAGS_OTHER)
    add_section("adding CFLAGS_OTHER string \"%s\"\n", CFLAGS_OTHER, false, true);
  if (mask & CFLAGS_I) add_section("adding CFLAGS_I string \"%s\"\n", CFLAGS_I, true, true);
  if (mask & LIBS_L) add_section("adding LIBS_L string \"%s\"\n", LIBS_L, true, private_libs);
  // Both kinds are fetched in one pass so that they keep their order relative to each other; the
  // narrowed mask still leaves out a kind that was not asked for.
  if (mask & (LIBS_OTHER | LIBS_l)) {
    add_section("adding LIBS_OTHER | LIBS_l string \"%s\"\n", mask & (LIBS_OTHER | LIBS_l), false,
                private_libs);
  }
  debug_spew("returning flags string \"%s\"\n", result.c_str());
  return result;
}
