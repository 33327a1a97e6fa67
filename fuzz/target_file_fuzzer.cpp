// Target files and what a target run makes of outside text. The input is a
// target file, then after "\n%%\n" a sysroot, then flags one a line. Reading
// the file gives its fields or ends in a fatal message; a sysroot mode it
// gives is one the tool knows. Putting the sysroot in the flags' paths
// touches only the directories of path flags, and doing it again changes
// nothing. Every line as a name: a canonical target name is its own
// canonical name and a safe file name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "flag_fields.h"
#include "fuzz_support.h"
#include "package.h"
#include "sysroot_paths.h"
#include "target.h"
#include "triplet.h"

namespace {

const fuzz::ScratchDir& scratch() {
  static const fuzz::ScratchDir dir("target-file");
  return dir;
}

void check_target_file(std::string_view content) {
  std::string path = scratch().write("t/x.target", content);
  fuzz::require(!path.empty(), "the target file is written");
  ScopedFatalThrow fatal_throws;
  try {
    TargetValues values = read_target_file(path);
    const std::optional<std::string>& mode = at(values, TargetSetting::sysroot_mode);
    fuzz::require(!mode || parse_sysroot_mode(*mode), "a target file's mode is known");
  } catch (const FatalError& error) {
    fuzz::require_clear_message(error.what());
  }
}

void check_name(std::string_view name) {
  std::optional<std::string> canonical = canonical_target_name(name);
  if (!canonical) return;
  fuzz::require(is_target_name(*canonical), "a canonical target name is a safe file name");
  fuzz::require(canonical_target_name(*canonical) == canonical, "canonical names are fixed points");
}

// Whether changed is original with root inserted at one place.
bool is_one_insertion(std::string_view original, std::string_view changed, std::string_view root) {
  if (changed.size() != original.size() + root.size()) return false;
  for (std::size_t at = changed.find(root); at != std::string_view::npos;
       at = changed.find(root, at + 1)) {
    std::string without(changed.substr(0, at));
    without.append(changed.substr(at + root.size()));
    if (without == original) return true;
  }
  return false;
}

void check_paths(std::string sysroot, const std::vector<std::string>& texts) {
  ArenaList<Flag> flags;
  for (const std::string& text : texts) flags.push_back({CFLAGS_OTHER, text});
  ArenaList<Flag> once = flags;
  put_sysroot_in_paths(once, sysroot);
  ArenaList<Flag> twice = once;
  put_sysroot_in_paths(twice, sysroot);
  while (!sysroot.empty() && sysroot.back() == '/') sysroot.pop_back();
  std::string root = strdup_escape_shell(sysroot);
  for (std::size_t i = 0; i < flags.size(); ++i) {
    fuzz::require(twice[i].text == once[i].text, "the sysroot goes in once");
    fuzz::require(
        once[i].text == flags[i].text || is_one_insertion(flags[i].text, once[i].text, root),
        "a flag only gains the sysroot, once");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_quiet_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  check_target_file(input.until("\n%%\n"));
  std::string sysroot(input.until("\n"));
  std::vector<std::string> texts;
  while (!input.empty()) texts.emplace_back(input.until("\n"));
  for (const std::string& text : texts) check_name(text);
  check_name(sysroot);
  check_paths(sysroot, texts);
  fuzz::release_run_memory();
  return 0;
}
