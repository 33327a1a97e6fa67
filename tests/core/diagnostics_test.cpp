#include "diagnostics.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "output.h"

namespace {

using testing::ExitedWithCode;

// The bytes of address space the process has mapped.
std::size_t mapped_bytes() {
  std::size_t pages = 0;
  if (FILE* statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%zu", &pages) != 1) pages = 0;
    fclose(statm);
  }
  if (pages == 0) std::_Exit(125);
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Leaves the process 4 MiB of address space beyond what it has mapped.
void limit_address_space() {
  rlim_t bytes = mapped_bytes() + (rlim_t{4} << 20);
  rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(125);
}

struct Formatter {
  const char* label;
  void (*format)(const char* text);
};

// Every way a message is formatted.
const Formatter formatters[] = {
    {"fatal", [](const char* text) { fatal(FatalChannel::standard_error, "<%s>", text); }},
    {"verbose_error", [](const char* text) { verbose_error("<%s>", text); }},
    {"debug_spew", [](const char* text) { debug_spew("<%s>", text); }},
    {"format_message", [](const char* text) { format_message("<%s>", text); }},
    {"the request log", [](const char* text) { LogFile("/dev/null").printf("<%s>", text); }},
};

// Formats a message around a huge text with little memory left.
[[maybe_unused]] void format_huge(const Formatter& formatter) {
  // Longer than all the process has mapped, so that no memory earlier tests
  // freed can hold a copy of it once the limit is set.
  std::string text(mapped_bytes() + (std::size_t{16} << 20), 'x');
  want_debug_spew = TRUE;
  want_verbose_errors = TRUE;
  limit_address_space();
  formatter.format(text.c_str());
}

// Out of memory while formatting a message, the programs end with their one
// message and status 1, not with GLib's abort; a harness that installed no
// handler sees std::bad_alloc. AddressSanitizer needs more address space
// than the limit leaves, so its build skips this.
TEST(OutOfMemory, FormattingAMessageEndsWithTheProgramsMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space limit and AddressSanitizer do not mix";
#else
  for (const Formatter& formatter : formatters) {
    SCOPED_TRACE(formatter.label);
    for (const char* program : {"quarnix", "quarnix-lint"}) {
      EXPECT_EXIT(
          {
            end_on_out_of_memory(program);
            format_huge(formatter);
            std::exit(2);
          },
          ExitedWithCode(1), testing::Eq(std::string(program) + ": out of memory\n"));
    }
    EXPECT_EXIT(
        {
          try {
            format_huge(formatter);
          } catch (const std::bad_alloc&) {
            std::exit(3);
          }
          std::exit(2);
        },
        ExitedWithCode(3), testing::Eq(""));
  }
#endif
}

TEST(FormatMessage, IsPrintfsText) {
  EXPECT_EQ(format_message("%s=%d%%", "x", 42), "x=42%");
  EXPECT_EQ(format_message("%.*s|%5s", 2, "abc", "z"), "ab|    z");
  std::string long_text(10000, 'y');
  EXPECT_EQ(format_message("<%s>", long_text.c_str()), "<" + long_text + ">");
  EXPECT_EQ(format_message("%s", ""), "");
}

}  // namespace
