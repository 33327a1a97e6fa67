/*
 * Scans the arguments once from left to right for one long option, using the option table only to
 * step over words that belong to other options.
 */
#include "early_option.h"

#include <cstring>
#include <string_view>

namespace {

// Whether the long option takes an argument of its own.
bool takes_argument(const GOptionEntry& entry) {
  if (entry.arg == G_OPTION_ARG_NONE) return false;
  return !(entry.arg == G_OPTION_ARG_CALLBACK && (entry.flags & G_OPTION_FLAG_NO_ARG));
}

const GOptionEntry* find_entry(const GOptionEntry* entries, std::string_view name) {
  // The table must end with an entry whose long_name is null.
  for (const GOptionEntry* entry = entries; entry->long_name; ++entry) {
    if (name == entry->long_name) return entry;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> find_early_option(int argc, char** argv, const GOptionEntry* entries,
                                             const char* name) {
  std::optional<std::string> value;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (!arg.starts_with("--")) continue;
    arg.remove_prefix(2);
    std::size_t equals = arg.find('=');
    std::string_view option = arg.substr(0, equals);
    if (option == name) {
      if (equals != std::string_view::npos) {
        value = std::string(arg.substr(equals + 1));
      } else if (i + 1 < argc) {
        // The next word is the value whatever it looks like, even "--"; with no word left, an
        // earlier value stands.
        value = argv[++i];
      }
      continue;
    }
    const GOptionEntry* entry = find_entry(entries, option);
    // If --a takes an argument, "--a --NAME=x" gives NAME no value, since the second word belongs
    // to --a.
    if (entry && takes_argument(*entry) && equals == std::string_view::npos) ++i;
  }
  return value;
}
