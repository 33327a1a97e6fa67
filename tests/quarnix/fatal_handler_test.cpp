// A harness regains control from fatal conditions: with the throwing handler
// installed, the message arrives in a FatalError instead of on a stream and
// the process goes on; without it, the process ends with status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "diagnostics.h"
#include "package.h"
#include "substitution.h"

namespace {

// Runs f in a death-test child and ends it with status 42 when f threw a
// FatalError carrying the expected message, 43 when it threw another one.
template <typename F>
void exit_42_on_fatal(F f, const std::string& expected) {
  ScopedFatalThrow scope;
  try {
    f();
  } catch (const FatalError& error) {
    std::exit(error.what() == expected && error.status() == 1 ? 42 : 43);
  }
  std::exit(0);
}

TEST(FatalHandler, ThrowsTheMessageInsteadOfPrintingAndExiting) {
  Package package;
  std::string message;
  {
    ScopedFatalThrow scope;
    try {
      trim_and_sub(package, "${nowhere}", "/p/x.qx");
    } catch (const FatalError& error) {
      message = error.what();
      EXPECT_EQ(error.channel(), FatalChannel::verbose_error);
      EXPECT_EQ(error.kind(), FatalKind::undefined_variable);
    }
  }
  EXPECT_EQ(message, "Variable 'nowhere' not defined in '/p/x.qx'\n");
}

TEST(FatalHandler, WithoutAHandlerTheProcessEnds) {
  EXPECT_EXIT(
      {
        want_verbose_errors = TRUE;
        Package package;
        trim_and_sub(package, "${nowhere}", "/p/x.qx");
      },
      testing::ExitedWithCode(1), "Variable 'nowhere' not defined in '/p/x.qx'\n");
}

TEST(FatalHandler, ScopeRestoresThePreviousHandler) {
  EXPECT_EQ(set_fatal_handler(nullptr), nullptr);
  {
    ScopedFatalThrow outer;
    {
      ScopedFatalThrow inner;
    }
    EXPECT_EQ(set_fatal_handler(throw_fatal_error), throw_fatal_error);
  }
  EXPECT_EQ(set_fatal_handler(nullptr), nullptr);
}

// The option callback runs inside GLib's parser: the exception waits until
// the parser has returned and then leaves start_up.
TEST(FatalHandler, ReachesTheHarnessFromAnOptionCallback) {
  EXPECT_EXIT(exit_42_on_fatal(
                  [] {
                    std::vector<std::string> texts{"quarnix", "--define-variable=novalue",
                                                   "--modversion", "x"};
                    std::vector<char*> argv;
                    for (std::string& text : texts) argv.push_back(text.data());
                    argv.push_back(nullptr);
                    start_up(static_cast<int>(texts.size()), argv.data());
                  },
                  "--define-variable argument does not have a value for the variable\n"),
              testing::ExitedWithCode(42), "");
}

}  // namespace
