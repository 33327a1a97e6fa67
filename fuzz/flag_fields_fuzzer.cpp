// The flag fields: splitting, classification and shell escaping. The first
// byte chooses the field (Libs, Libs.private or Cflags); the rest is the
// value, and also, up to its first NUL byte, a text to escape. An escaped
// text, split again the way the fields are split, gives back the text; every
// flag has the kind its text calls for and splits back into its word (two
// words for "-framework X" and "-idirafter X").
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "flag_fields.h"
#include "fuzz_support.h"
#include "package.h"
#include "variables.h"

namespace {

// The words of a text split the way flag fields are split; none when the
// splitter fails.
std::optional<std::vector<std::string>> shell_words(const char* text) {
  gint argc = 0;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(text, &argc, &argv, nullptr)) return std::nullopt;
  std::vector<std::string> words(argv, argv + argc);
  g_strfreev(argv);
  return words;
}

void check_round_trip(const std::string& text) {
  if (text.empty()) return;
  std::optional<std::vector<std::string>> words = shell_words(strdup_escape_shell(text).c_str());
  fuzz::require(words && words->size() == 1 && words->front() == text,
                "an escaped text splits back into the text");
}

FlagKind expected_kind(std::string_view text, bool libs) {
  if (!libs) return text.starts_with("-I") ? CFLAGS_I : CFLAGS_OTHER;
  if (text.starts_with("-l") && !text.starts_with("-lib:")) return LIBS_l;
  return text.starts_with("-L") ? LIBS_L : LIBS_OTHER;
}

void check_flag(const Flag& flag, bool libs) {
  fuzz::require(flag.kind == expected_kind(flag.text, libs), "a flag has the kind of its text");
  std::optional<std::vector<std::string>> words = shell_words(flag.text.c_str());
  fuzz::require(words.has_value(), "a flag can be split again");
  const char* pair_head = libs ? "-framework" : "-idirafter";
  bool pair = flag.text.starts_with(std::string(pair_head) + " ");
  // The word after the head of a pair may have been empty after trimming.
  fuzz::require(words->size() == 1 || (pair && words->size() == 2),
                "a flag is one word, or a pair");
  std::string rebuilt = strdup_escape_shell(words->back());
  if (pair) rebuilt = std::string(pair_head) + " " + (words->size() == 2 ? rebuilt : "");
  fuzz::require(rebuilt == flag.text, "a flag splits back into its word");
}

using Handler = void (*)(Package&, std::string_view, const std::string&);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_quiet_process();
  // Globals reach a value as they stand, so they can put line ends, which
  // a package file's own lines cannot hold, into a flag.
  define_global_variable("nl", "a\nb");
  define_global_variable("cr", "a\rb");
  define_global_variable("q", "'");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  constexpr Handler handlers[] = {parse_libs, parse_libs_private, parse_cflags, parse_cflags};
  std::size_t field = input.byte() % 4;
  std::string_view value = input.rest();
  check_round_trip(std::string(value.substr(0, value.find('\0'))));
  Package package;
  ScopedFatalThrow fatal_throws;
  try {
    handlers[field](package, value, "/lib/quarnix/p.qx");
  } catch (const FatalError& error) {
    fuzz::require_clear_message(error.what());
  }
  for (const Flag& flag : package.libs) check_flag(flag, true);
  for (const Flag& flag : package.cflags) check_flag(flag, false);
  fuzz::release_run_memory();
  return 0;
}
