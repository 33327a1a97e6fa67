#include "flags.h"

#include <algorithm>
#include <optional>

#include "closure.h"
#include "diagnostics.h"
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

bool same_flag(const Flag& a, const Flag& b) { return a.kind == b.kind && a.text == b.text.view(); }

// Calls write(piece) with the pieces of the text of the flags, in order.
template <typename Write>
void write_flag_list(const std::vector<const Flag*>& flags, Write&& write) {
  for (const Flag* flag : flags) {
    if (switches.qxsysrootdir && switches.sysroot_mode == SysrootMode::classic &&
        (flag->kind == LIBS_L || flag->kind == CFLAGS_I)) {
      const char prefix[] = {'-', flag->text[1]};
      write(std::string_view(prefix, 2));
      write(*switches.qxsysrootdir);
      write(flag->text.view().substr(2));
    } else {
      write(flag->text.view());
    }
    write(" ");
  }
}

// Calls write(piece) with the pieces of the flags string, in order. Under
// --debug each section is put together first, for its trace line.
template <typename Write>
void assemble_flags(const std::vector<Package*>& packages, std::uint8_t mask, bool every_path,
                    Write&& write) {
  SectionClosures closures(packages, every_path);
  auto add_section = [&](const char* debug_format, std::uint8_t section_mask, bool in_path_order,
                         bool include_private) {
    std::vector<const Flag*> flags = flag_list_strip_duplicates(
        fill_list(closures.get(include_private), section_mask, in_path_order));
    if (!want_debug_spew) {
      write_flag_list(flags, write);
      return;
    }
    std::string section = flag_list_to_string(flags);
    debug_spew(debug_format, section.c_str());
    write(section);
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

std::vector<const Flag*> merge_flag_lists(const std::vector<Package*>& list, std::uint8_t mask) {
  std::vector<const Flag*> merged;
  for (const Package* package : list) {
    const ArenaList<Flag>& flags = (mask & LIBS_ANY) ? package->libs : package->cflags;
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
  write_flag_list(flags, [&](std::string_view piece) { text += piece; });
  return text;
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
