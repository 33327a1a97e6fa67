#include "flags.h"

#include <algorithm>
#include <optional>

#include "closure.h"
#include "diagnostics.h"
#include "switches.h"

namespace {

// The closures of one packages_get_flags call. Under --debug (or when every
// path is to be walked) each section walks its own, since each walk traces;
// otherwise sections that follow the same requirement lists share one.
class SectionClosures {
 public:
  SectionClosures(const std::vector<Package*>& packages, bool every_path)
      : packages_(packages), every_path_(every_path) {}

  std::vector<Package*> get(bool include_private) {
    if (every_path_ || want_debug_spew) return packages_closure_literal(packages_, include_private);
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
  bool private_libs = !switches.loading.ignore_private_libs;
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
    if (switches.qxsysrootdir && switches.sysroot_mode == SysrootMode::classic &&
        (flag->kind == LIBS_L || flag->kind == CFLAGS_I)) {
      text += '-';
      text += flag->text[1];
      text += *switches.qxsysrootdir;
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
