#include "flags.h"

#include <algorithm>
#include <optional>

#include "closure.h"
#include "diagnostics.h"
#include "flag_fields.h"
#include "output.h"
#include "switches.h"

namespace {

// The closures of one packages_get_flags call. Under --debug (or when every
// path is to be walked) each section walks its own, since each walk traces;
// otherwise sections that follow the same requirement lists share one.
class SectionClosures {
 public:
  SectionClosures(const std::vector<Package*>& packages, bool every_path)
      : packages_(packages), every_path_(every_path) {}

  // The closure, valid until the next call.
  const std::vector<Package*>& get(bool include_private) {
    if (every_path_ || want_debug_spew) {
      walked_ = packages_closure_literal(packages_, include_private);
      return walked_;
    }
    std::optional<std::vector<Package*>>& shared = shared_[include_private];
    if (!shared) shared = packages_closure(packages_, include_private);
    return *shared;
  }

 private:
  const std::vector<Package*>& packages_;
  bool every_path_;
  std::optional<std::vector<Package*>> shared_[2];
  std::vector<Package*> walked_;
};

// Calls section(packages) with the closure, for an -I or -L section sorted
// by path position; a closure in order already is not copied.
template <typename Section>
void with_section_packages(const std::vector<Package*>& closure, bool in_path_order,
                           Section&& section) {
  if (!in_path_order) {
    section(closure);
    return;
  }
  spew_package_list("original", closure);
  auto by_position = [](const Package* a, const Package* b) {
    return a->path_position < b->path_position;
  };
  if (std::is_sorted(closure.begin(), closure.end(), by_position)) {
    spew_package_list("  sorted", closure);
    section(closure);
    return;
  }
  std::vector<Package*> sorted = closure;
  packages_sort_by_path_position(sorted);
  spew_package_list("  sorted", sorted);
  section(sorted);
}

bool same_flag(const Flag& a, const Flag& b) { return a.kind == b.kind && a.text == b.text.view(); }

}  // namespace

// Rendered with the sysroot in the classic sysroot mode only: the paths
// mode put it into the packages' flags when they were loaded.
bool takes_sysroot(const Flag& flag) {
  return switches.qxsysrootdir && switches.sysroot_mode == SysrootMode::classic &&
         (flag.kind == LIBS_L || flag.kind == CFLAGS_I);
}

namespace {

// Calls write(piece) with the pieces of the text of one flag and its blank.
template <typename Write>
void write_flag(const Flag& flag, Write&& write) {
  if (takes_sysroot(flag)) {
    const char prefix[] = {'-', flag.text[1]};
    write(std::string_view(prefix, 2));
    write(*switches.qxsysrootdir);
    write(flag.text.view().substr(2));
  } else {
    write(flag.text.view());
  }
  write(" ");
}

// Calls write(piece) with the pieces of the text of the flags, in order.
template <typename Write>
void write_flag_list(const std::vector<PlacedFlag>& flags, Write&& write) {
  for (const PlacedFlag& placed : flags) write_flag(*placed.flag, write);
}

// Whether a flag of the package's list goes into a section of mask.
bool in_section(const Flag& flag, std::uint8_t mask, bool private_libs) {
  return (flag.kind & mask) && (private_libs || !flag.from_libs_private);
}

// What merge_flag_lists and then flag_list_strip_duplicates give, written as
// it is found, without the lists (and without their trace).
template <typename Write>
void write_section(const std::vector<Package*>& list, std::uint8_t mask, bool private_libs,
                   Write&& write) {
  const Flag* last = nullptr;
  for (const Package* package : list) {
    const ArenaList<Flag>& flags = (mask & LIBS_ANY) ? package->libs : package->cflags;
    for (const Flag& flag : flags) {
      if (!in_section(flag, mask, private_libs) || (last && same_flag(*last, flag))) continue;
      write_flag(flag, write);
      last = &flag;
    }
  }
}

// Calls section(debug_format, packages, section_mask) for each section that
// mask asks for, in order, with the packages whose flags it takes. Linker
// sections follow Requires.private when private_libs.
template <typename Section>
void for_each_section(const std::vector<Package*>& packages, std::uint8_t mask, bool every_path,
                      bool private_libs, Section&& section) {
  SectionClosures closures(packages, every_path);
  auto add = [&](const char* debug_format, std::uint8_t section_mask, bool in_path_order,
                 bool include_private) {
    with_section_packages(closures.get(include_private), in_path_order,
                          [&](const std::vector<Package*>& list) {
                            section(debug_format, list, section_mask);
                          });
  };
  if (mask & CFLAGS_OTHER) add("adding CFLAGS_OTHER string \"%s\"\n", CFLAGS_OTHER, false, true);
  if (mask & CFLAGS_I) add("adding CFLAGS_I string \"%s\"\n", CFLAGS_I, true, true);
  if (mask & LIBS_L) add("adding LIBS_L string \"%s\"\n", LIBS_L, true, private_libs);
  if (mask & (LIBS_OTHER | LIBS_l)) {
    add("adding LIBS_OTHER | LIBS_l string \"%s\"\n", mask & (LIBS_OTHER | LIBS_l), false,
        private_libs);
  }
}

// The flags of a section as a list, with the trace of the duplicates.
std::vector<PlacedFlag> section_flags(const std::vector<Package*>& list, std::uint8_t mask,
                                      bool private_libs) {
  return flag_list_strip_duplicates(merge_flag_lists(list, mask, private_libs));
}

// Calls write(piece) with the pieces of the flags string, in order. Under
// --debug each section is put together first, for its trace line; so it is
// in the walk over every path, the plain algorithm.
template <typename Write>
void assemble_flags(const std::vector<Package*>& packages, std::uint8_t mask, bool every_path,
                    Write&& write) {
  bool private_libs = !switches.loading.ignore_private_libs;
  for_each_section(packages, mask, every_path, private_libs,
                   [&](const char* debug_format, const std::vector<Package*>& list,
                       std::uint8_t section_mask) {
                     if (!want_debug_spew && !every_path) {
                       write_section(list, section_mask, private_libs, write);
                       return;
                     }
                     std::string section =
                         flag_list_to_string(section_flags(list, section_mask, private_libs));
                     debug_spew(debug_format, section.c_str());
                     write(section);
                   });
}

std::string get_flags(const std::vector<Package*>& packages, std::uint8_t mask, bool every_path) {
  std::string result;
  assemble_flags(packages, mask, every_path, [&](std::string_view piece) { result += piece; });
  debug_spew("returning flags string \"%s\"\n", result.c_str());
  return result;
}

// The pieces of a long text, gathered into writes of a few kilobytes.
class ChunkedOutput {
 public:
  ChunkedOutput() { chunk_.reserve(kChunkSize); }
  ~ChunkedOutput() { output_write(chunk_); }
  ChunkedOutput(const ChunkedOutput&) = delete;
  ChunkedOutput& operator=(const ChunkedOutput&) = delete;

  void operator()(std::string_view piece) {
    if (chunk_.size() + piece.size() > kChunkSize) {
      output_write(chunk_);
      chunk_.clear();
    }
    if (piece.size() > kChunkSize) {
      output_write(piece);
    } else {
      chunk_ += piece;
    }
  }

 private:
  static constexpr std::size_t kChunkSize = 16 * 1024;
  std::string chunk_;
};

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

std::vector<PlacedFlag> merge_flag_lists(const std::vector<Package*>& list, std::uint8_t mask,
                                         bool private_libs) {
  std::vector<PlacedFlag> merged;
  for (const Package* package : list) {
    const ArenaList<Flag>& flags = (mask & LIBS_ANY) ? package->libs : package->cflags;
    for (const Flag& flag : flags) {
      if (in_section(flag, mask, private_libs)) merged.push_back({&flag, package});
    }
  }
  return merged;
}

std::vector<PlacedFlag> flag_list_strip_duplicates(const std::vector<PlacedFlag>& flags) {
  std::vector<PlacedFlag> kept;
  for (const PlacedFlag& placed : flags) {
    if (!kept.empty() && same_flag(*kept.back().flag, *placed.flag)) {
      debug_spew(" removing duplicate \"%s\"\n", placed.flag->text.c_str());
    } else {
      kept.push_back(placed);
    }
  }
  return kept;
}

std::string flag_list_to_string(const std::vector<PlacedFlag>& flags) {
  std::string text;
  write_flag_list(flags, [&](std::string_view piece) { text += piece; });
  return text;
}

std::vector<std::string> flag_arguments(const Flag& flag) {
  if (!takes_sysroot(flag)) return unescape_shell_words(flag.text);
  std::string argument = "-";
  argument += flag.text[1];
  argument += *switches.qxsysrootdir;
  argument += unescape_shell_words(flag.text.view().substr(2)).front();
  return {argument};
}

std::string packages_get_flags(const std::vector<Package*>& packages, std::uint8_t mask) {
  return get_flags(packages, mask, false);
}

std::string packages_get_flags_literal(const std::vector<Package*>& packages, std::uint8_t mask) {
  return get_flags(packages, mask, true);
}

void write_package_flags(const std::vector<Package*>& packages, std::uint8_t mask) {
  if (want_debug_spew) {
    output_write(packages_get_flags(packages, mask));
    return;
  }
  ChunkedOutput output;
  assemble_flags(packages, mask, false, output);
}

std::vector<PlacedFlag> packages_get_flag_list(const std::vector<Package*>& packages,
                                               std::uint8_t mask, bool private_libs) {
  std::vector<PlacedFlag> result;
  for_each_section(packages, mask, false, private_libs,
                   [&](const char* debug_format, const std::vector<Package*>& list,
                       std::uint8_t section_mask) {
                     std::vector<PlacedFlag> flags = section_flags(list, section_mask, private_libs);
                     debug_spew(debug_format, flag_list_to_string(flags).c_str());
                     result.insert(result.end(), flags.begin(), flags.end());
                   });
  return result;
}
