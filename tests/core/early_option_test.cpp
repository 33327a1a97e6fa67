// Reading --target before GLib parses the command line: both spellings, the
// last one given, arguments of other options skipped, and "--" ending the
// options, as GLib reads them.
#include "early_option.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

gboolean flag = FALSE;
gchar* text = nullptr;

// The finder has to know which options take an argument, so that it can skip that argument. The
// libs entry takes none because of its flag, although its type is a callback; define-variable is
// also a callback but lacks the flag, so it takes one. The null entry ends the table.
const GOptionEntry entries[] = {
    {"variable", 0, 0, G_OPTION_ARG_STRING, &text, "", "NAME"},
    {"libs", 0, G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK, nullptr, "", nullptr},
    {"define-variable", 0, 0, G_OPTION_ARG_CALLBACK, nullptr, "", "NAME=VALUE"},
    {"debug", 0, 0, G_OPTION_ARG_NONE, &flag, "", nullptr},
    {"target", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_STRING, &text, "", "TRIPLET"},
    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
};

// The arguments come by value so that data() yields writable, null-terminated strings that live
// until the call returns. argv[0] holds a program name, so the options start at index 1. No null
// pointer closes the array, which leaves argc as its only bound.
std::optional<std::string> target_of(std::vector<std::string> args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("quarnix"));
  for (std::string& arg : args) argv.push_back(arg.data());
  return find_early_option(static_cast<int>(argv.size()), argv.data(), entries, "target");
}

TEST(EarlyOption, ReadsTheOptionAsGLibWill) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> target;
  };
  // An empty value differs from a missing one: "--target=" gives an empty string, while "--target"
  // as the last word gives nullopt.
  const std::vector<Case> cases = {
      {{}, std::nullopt},
      {{"--libs", "foo"}, std::nullopt},
      {{"--target=arm-none-eabi", "foo"}, "arm-none-eabi"},
      {{"--target", "arm-none-eabi", "foo"}, "arm-none-eabi"},
      {{"--target="}, ""},
      {{"--target"}, std::nullopt},
      {{"--target=a-b", "--target=c-d"}, "c-d"},
      {{"--debug", "--target", "a-b", "--libs"}, "a-b"},
      // The argument of another option is no option.
      {{"--variable", "--target=x-y"}, std::nullopt},
      {{"--define-variable", "--target=x-y", "--target=a-b"}, "a-b"},
      {{"--variable=--target", "--target=a-b"}, "a-b"},
      {{"--libs", "--target=a-b"}, "a-b"},
      // Not the option itself.
      {{"--targets=a-b"}, std::nullopt},
      {{"-target=a-b"}, std::nullopt},
      {{"target=a-b"}, std::nullopt},
      {{"--", "--target=a-b"}, std::nullopt},
      {{"--target=a-b", "--", "--target=c-d"}, "a-b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(target_of(c.args), c.target);
  }
}

}  // namespace
