// Faults the fuzz targets in fuzz/ found, kept as ordinary cases.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "diagnostics.h"
#include "flag_fields.h"
#include "package.h"

namespace {

std::vector<std::string> shell_words(const std::string& text) {
  gint argc = 0;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(text.c_str(), &argc, &argv, nullptr)) return {};
  std::vector<std::string> words(argv, argv + argc);
  g_strfreev(argv);
  return words;
}

// What /bin/sh makes of a command line.
std::string shell_output(const std::string& command) {
  TempDir dir;
  RunOptions options;
  options.timeout_seconds = 10;
  options.program = "/bin/sh";
  RunResult result = run_quarnix({"-c", command}, {}, dir.path(), options);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// Found by the flag field target: a flag holding a line feed came back from
// the shell without it, since a backslash before a line feed continues the
// line.
TEST(FuzzRegression, EveryEscapedByteSplitsBackIntoItself) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
    std::string text = "a";
    text += static_cast<char>(byte);
    text += 'b';
    EXPECT_EQ(shell_words(strdup_escape_shell(text)), std::vector<std::string>{text});
    all += static_cast<char>(byte);
  }
  EXPECT_EQ(shell_words(strdup_escape_shell(all)), std::vector<std::string>{all});
  EXPECT_EQ(strdup_escape_shell("a\nb"), "a'\n'b");
}

TEST(FuzzRegression, FlagWithALineFeedSurvivesTheShell) {
  TempDir dir;
  dir.write("qx/nl.qx", "Name: nl\nVersion: 1\nDescription: d\nCflags: -I'${v}' -D${v}\n");
  RunResult result = run_quarnix({"--define-variable=v=/a\nb", "--cflags", "nl"},
                                 search_path_env(dir / "qx"), dir.path());
  // Outside quotes the field's splitter takes the line feed for a blank.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "-D/a b -I/a'\n'b \n");
  EXPECT_EQ(shell_output("printf '%s|' " + result.out), "-D/a|b|-I/a\nb|");
}

// GLib's own text for a value it cannot split.
std::string split_error_text(const std::string& value) {
  GError* error = nullptr;
  gchar** argv = nullptr;
  EXPECT_FALSE(g_shell_parse_argv(value.c_str(), nullptr, &argv, &error));
  std::string text = error ? error->message : "";
  g_clear_error(&error);
  return text;
}

// Found by the package file target: with a throwing fatal handler installed,
// the splitter's error for an unsplittable value was never freed (the leak
// checker of the sanitizer build reports it at exit).
TEST(FuzzRegression, UnsplittableFlagFieldUnderAThrowingHandler) {
  using Handler = void (*)(Package&, std::string_view, const std::string&);
  const std::pair<Handler, std::string> fields[] = {
      {parse_libs, "Libs"}, {parse_libs_private, "Libs.private"}, {parse_cflags, "Cflags"}};
  const std::string value = "-I\"/unterminated";
  for (const auto& [handler, field] : fields) {
    Package package;
    ScopedFatalThrow fatal_throws;
    try {
      handler(package, value, "/p.qx");
      ADD_FAILURE() << field << ": no fatal condition";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.what(), "Couldn't parse " + field + " field into an argument vector: " +
                                  split_error_text(value) + "\n");
    }
  }
}

}  // namespace
