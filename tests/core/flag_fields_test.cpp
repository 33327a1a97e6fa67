/*
 * Checks how the Libs, Libs.private and Cflags values become classified, shell-escaped flags on a
 * Package, and how bad values end the process. Some tests call the field handlers directly on a
 * Package, others write a package file and let the parser reach the handlers. The fatal paths run
 * in a child process, where the exit status and the whole error output are compared. Escaping is
 * also checked byte by byte and then undone, because a flag keeps escaped text that has to be
 * split back into words.
 */
#include "flag_fields.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "fixtures.h"
#include "package.h"
#include "package_file.h"

namespace {

using testing::ExitedWithCode;

// Passed to handlers that are called directly. The repetition messages quote it, so the expected
// texts below have to change along with it.
const std::string kPath = "/pkgs/demo.qx";

// A flag reduced to its kind and text, so that whole lists can be compared and printed. It leaves
// out from_libs_private, which the last test checks on the Flag itself.
struct F {
  int kind;
  std::string text;
  bool operator==(const F&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of F.
void PrintTo(const F& f, std::ostream* os) {
  *os << "{" << f.kind << ", '" << f.text << "'}";
}

std::vector<F> flags_of(const ArenaList<Flag>& list) {
  std::vector<F> flags;
  for (const Flag& flag : list) flags.push_back({flag.kind, flag.text.str()});
  return flags;
}

// Reads a package file with every optional field enabled.
std::unique_ptr<Package> parse_text(const TempDir& dir, const std::string& content) {
  // RepeatedFieldInAFile builds this same path to predict its message, so the file name must agree
  // in both places.
  std::string path = dir.write("flags.qx", content);
  return parse_package_file(path, ParseSwitches{.ignore_requires = false,
                                                .ignore_private_libs = false,
                                                .ignore_requires_private = false});
}

// The file member is the complete content of a package file, and both lists are compared in order,
// repeats included.
struct FlagCase {
  std::string file;
  std::vector<F> libs;
  std::vector<F> cflags;
};

TEST(FlagFields, Classification) {
  // Splitting follows shell rules and comes before classification: -l foo gives the two flags -l
  // and foo, while '-l foo' stays one flag whose blank is escaped. In Libs, -framework takes the
  // next word whatever it looks like, even -lz, and in Cflags -idirafter does the same; as the
  // last word each stands alone. A prefix does not settle everything, as -lib:foo is LIBS_OTHER
  // but -libfoo is LIBS_l. Flags of Libs and Libs.private share one list in the order the fields
  // appear in the file.
  const FlagCase cases[] = {
      {"Libs: -L/usr/lib -lfoo -pthread",
       {{LIBS_L, "-L/usr/lib"}, {LIBS_l, "-lfoo"}, {LIBS_OTHER, "-pthread"}},
       {}},
      {"Libs: -lib:foo -libfoo", {{LIBS_OTHER, "-lib:foo"}, {LIBS_l, "-libfoo"}}, {}},
      {"Libs: -l foo", {{LIBS_l, "-l"}, {LIBS_OTHER, "foo"}}, {}},
      {"Libs: '-l foo'", {{LIBS_l, "-l\\ foo"}}, {}},
      {"Libs: -l -L", {{LIBS_l, "-l"}, {LIBS_L, "-L"}}, {}},
      {"Libs: -framework Foo -framework",
       {{LIBS_OTHER, "-framework Foo"}, {LIBS_OTHER, "-framework"}},
       {}},
      {"Libs: -framework 'A B' -lz", {{LIBS_OTHER, "-framework A\\ B"}, {LIBS_l, "-lz"}}, {}},
      {"Libs: -framework -lz", {{LIBS_OTHER, "-framework -lz"}}, {}},
      {"Libs: -lz -framework Foo", {{LIBS_l, "-lz"}, {LIBS_OTHER, "-framework Foo"}}, {}},
      {"Libs: '' ' ' -lx", {{LIBS_l, "-lx"}}, {}},
      {"Libs: ' -lfoo '", {{LIBS_l, "-lfoo"}}, {}},
      {"Libs: \"-L/a b\" -Wl,-rpath,/x", {{LIBS_L, "-L/a\\ b"}, {LIBS_OTHER, "-Wl,-rpath,/x"}}, {}},
      {"Libs: -I/x -lfoo -lfoo", {{LIBS_OTHER, "-I/x"}, {LIBS_l, "-lfoo"}, {LIBS_l, "-lfoo"}}, {}},
      {"Libs: a\\ b -l\\;x", {{LIBS_OTHER, "a\\ b"}, {LIBS_l, "-l\\;x"}}, {}},
      {"Libs: -lfoo # a comment", {{LIBS_l, "-lfoo"}}, {}},
      // The value is substituted before it is split.
      {"prefix=/p q\nLibs: -L${prefix}/lib", {{LIBS_L, "-L/p"}, {LIBS_OTHER, "q/lib"}}, {}},
      {"prefix='/p q'\nLibs: -L${prefix}/lib", {{LIBS_L, "-L/p\\ q/lib"}}, {}},
      {"Cflags: -I/a -idirafter /b -isystem /c",
       {},
       {{CFLAGS_I, "-I/a"},
        {CFLAGS_OTHER, "-idirafter /b"},
        {CFLAGS_OTHER, "-isystem"},
        {CFLAGS_OTHER, "/c"}}},
      {"Cflags: -I'/my dir'", {}, {{CFLAGS_I, "-I/my\\ dir"}}},
      {"Cflags: -DP=$HOME", {}, {{CFLAGS_OTHER, "-DP=$HOME"}}},
      {"Cflags: -idirafter", {}, {{CFLAGS_OTHER, "-idirafter"}}},
      {"Cflags: -DA -idirafter /b", {}, {{CFLAGS_OTHER, "-DA"}, {CFLAGS_OTHER, "-idirafter /b"}}},
      {"Cflags: -idirafter '/x y' -I", {}, {{CFLAGS_OTHER, "-idirafter /x\\ y"}, {CFLAGS_I, "-I"}}},
      {"Cflags: -L/x -lfoo -framework F",
       {},
       {{CFLAGS_OTHER, "-L/x"},
        {CFLAGS_OTHER, "-lfoo"},
        {CFLAGS_OTHER, "-framework"},
        {CFLAGS_OTHER, "F"}}},
      {"Cflags: \"-DX=\\\"a b\\\"\"", {}, {{CFLAGS_OTHER, "-DX=\\\"a\\ b\\\""}}},
      {"CFlags: -I/x", {}, {{CFLAGS_I, "-I/x"}}},
      {"Cflags:\nCflags: -I/x", {}, {{CFLAGS_I, "-I/x"}}},
      {"Cflags: '' ' '\nCFlags: -I/x", {}, {{CFLAGS_I, "-I/x"}}},
      {"Libs: -la -L/a\nLibs.private: -lb -pthread\nCflags: -DA",
       {{LIBS_l, "-la"}, {LIBS_L, "-L/a"}, {LIBS_l, "-lb"}, {LIBS_OTHER, "-pthread"}},
       {{CFLAGS_OTHER, "-DA"}}},
      {"Libs.private: -lb -L/b\nCflags: -DA\nLibs: -la",
       {{LIBS_l, "-lb"}, {LIBS_L, "-L/b"}, {LIBS_l, "-la"}},
       {{CFLAGS_OTHER, "-DA"}}},
  };
  TempDir dir;
  for (const FlagCase& c : cases) {
    SCOPED_TRACE("file: " + c.file);
    std::unique_ptr<Package> package = parse_text(dir, c.file);
    // The lines below dereference the package, so a failed parse has to stop the test here.
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(flags_of(package->libs), c.libs);
    EXPECT_EQ(flags_of(package->cflags), c.cflags);
  }
}

// The counts record that a field was seen, not that it gave flags. Without a count for an empty
// value, a second Libs field after an empty one would go unnoticed.
TEST(FlagFields, FieldCountsGrowAlsoForEmptyValues) {
  Package package;
  parse_libs(package, "", kPath);
  parse_libs_private(package, "  ", kPath);
  EXPECT_EQ(package.libs_field_count, 1);
  EXPECT_EQ(package.libs_private_field_count, 1);
  EXPECT_TRUE(package.libs.empty());
}

// The handlers share one signature, so a case can name them as plain function pointers. The label
// goes into the failure trace only.
struct RepeatCase {
  const char* label;
  void (*first)(Package&, std::string_view, const std::string&);
  const char* first_value;
  void (*second)(Package&, std::string_view, const std::string&);
  const char* message;
};

TEST(FlagFields, RepeatedFieldEndsTheProcess) {
  // The second value names an undefined variable: the repetition must be
  // found before the value is substituted.
  const RepeatCase cases[] = {
      {"Libs", parse_libs, "-la", parse_libs, "Libs field occurs twice in '/pkgs/demo.qx'\n"},
      {"empty Libs", parse_libs, "", parse_libs, "Libs field occurs twice in '/pkgs/demo.qx'\n"},
      {"Libs.private", parse_libs_private, "-la", parse_libs_private,
       "Libs.private field occurs twice in '/pkgs/demo.qx'\n"},
      {"empty Libs.private", parse_libs_private, "", parse_libs_private,
       "Libs.private field occurs twice in '/pkgs/demo.qx'\n"},
      {"Cflags", parse_cflags, "-I/x", parse_cflags,
       "Cflags field occurs twice in '/pkgs/demo.qx'\n"},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.label);
    Package package;
    // The first value is parsed in the test process itself, so it has to be valid; the child
    // process starts with the field already recorded.
    c.first(package, c.first_value, kPath);
    // The statement runs in a child process, so setting want_verbose_errors there does not reach
    // the later tests. The matcher compares the complete error output, which means that one extra
    // line would fail the case.
    EXPECT_EXIT(
        {
          want_verbose_errors = TRUE;
          c.second(package, "${undefined}", kPath);
        },
        ExitedWithCode(1), testing::Eq(c.message));
  }
}

TEST(FlagFields, RepeatedFieldInAFile) {
  TempDir dir;
  struct Case {
    const char* file;
    const char* field;
  };
  // An empty first Libs already counts as an occurrence. For Cflags the first line carries a flag,
  // because Classification accepts an empty Cflags followed by another one. Cflags and CFlags are
  // one field, and the message uses the first spelling.
  const Case cases[] = {
      {"Libs:\nLibs: -lx\n", "Libs"},
      {"Libs.private:\nLibs.private: -lx\n", "Libs.private"},
      {"Cflags: -I/x\nCFlags: -I/y\n", "Cflags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // This only computes the path for the expected message; the file itself is written by
    // parse_text inside the child process.
    std::string path = dir / "flags.qx";
    EXPECT_EXIT(
        {
          want_verbose_errors = TRUE;
          parse_text(dir, c.file);
        },
        ExitedWithCode(1),
        testing::Eq(std::string(c.field) + " field occurs twice in '" + path + "'\n"));
  }
}

// One Libs and one Libs.private may stand together since each has its own count. The second Cflags
// is accepted because '' splits into an empty word that leaves no flag behind.
TEST(FlagFields, LibsAndLibsPrivateCountSeparately) {
  Package package;
  parse_libs(package, "-la", kPath);
  parse_libs_private(package, "-lb", kPath);
  parse_cflags(package, "''", kPath);
  parse_cflags(package, "-I/x", kPath);
  EXPECT_EQ(flags_of(package.libs), (std::vector<F>{{LIBS_l, "-la"}, {LIBS_l, "-lb"}}));
  EXPECT_EQ(flags_of(package.cflags), (std::vector<F>{{CFLAGS_I, "-I/x"}}));
}

// What GLib's splitter reports for the text.
std::string split_error_text(const char* text) {
  gint argc = 0;
  gchar** argv = nullptr;
  GError* error = nullptr;
  EXPECT_FALSE(g_shell_parse_argv(text, &argc, &argv, &error)) << text;
  // If the splitter reported nothing, the empty string returned here makes the caller's
  // ASSERT_FALSE stop the test. On failure argv is still null, which g_strfreev accepts.
  std::string message = error ? error->message : "";
  g_clear_error(&error);
  g_strfreev(argv);
  return message;
}

// The expected text comes from GLib at run time, so the test does not depend on its wording. GLib
// quotes the text it was given, hence the trimmed column: "  -l'foo  " must reach the splitter as
// "-l'foo".
TEST(FlagFields, SplitterErrorsEndTheProcess) {
  struct Case {
    void (*handler)(Package&, std::string_view, const std::string&);
    const char* field;
    const char* raw;
    const char* trimmed;
  };
  // A value holding just a shell comment is an error because no word is left, unlike "-lfoo # a
  // comment" in Classification, where one word comes before the comment.
  const Case cases[] = {
      {parse_libs, "Libs", "  -l'foo  ", "-l'foo"},
      {parse_libs_private, "Libs.private", "\"abc", "\"abc"},
      {parse_cflags, "Cflags", "-I/x \\", "-I/x \\"},
      {parse_cflags, "Cflags", "#x", "#x"},
      {parse_libs, "Libs", " # only a shell comment", "# only a shell comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    std::string glib_text = split_error_text(c.trimmed);
    ASSERT_FALSE(glib_text.empty());
    Package package;
    EXPECT_EXIT(
        {
          want_verbose_errors = TRUE;
          c.handler(package, c.raw, kPath);
        },
        ExitedWithCode(1),
        testing::Eq(std::string("Couldn't parse ") + c.field +
                    " field into an argument vector: " + glib_text + "\n"));
  }
}

// Here the wording is spelled out, as a fixed counterpart to the messages taken from GLib. The hex
// escapes are the UTF-8 bytes of the curly quotation marks.
TEST(FlagFields, UnmatchedQuoteMessageText) {
  Package package;
  EXPECT_EXIT(
      {
        want_verbose_errors = TRUE;
        parse_libs(package, "-l'foo", kPath);
      },
      ExitedWithCode(1),
      testing::Eq(
          "Couldn't parse Libs field into an argument vector: Text ended before "
          "matching quote was found for '. (The text was \xE2\x80\x9C-l'foo\xE2\x80\x9D)\n"));
}

// The content has no newline after the backslash, so the backslash reaches the splitter with
// nothing to escape.
TEST(FlagFields, BackslashAtTheEndOfTheFileCannotBeSplit) {
  TempDir dir;
  EXPECT_EXIT(
      {
        want_verbose_errors = TRUE;
        parse_text(dir, "Libs: -lfoo \\");
      },
      ExitedWithCode(1),
      testing::Eq("Couldn't parse Libs field into an argument vector: " +
                  split_error_text("-lfoo \\") + "\n"));
}

// Switching the messages off silences the output but not the exit: the status is still 1 and the
// error output is empty.
TEST(FlagFields, SplitErrorIsFatalEvenWhenErrorsAreNotPrinted) {
  Package package;
  EXPECT_EXIT(
      {
        want_verbose_errors = FALSE;
        parse_cflags(package, "'", kPath);
      },
      ExitedWithCode(1), testing::Eq(""));
}

// The bytes that a POSIX shell takes literally, written out in full.
bool passes_unescaped(unsigned char byte) {
  static const std::string safe =
      "$()+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_abcdefghijklmnopqrstuvwxyz~";
  return safe.find(static_cast<char>(byte)) != std::string::npos;
}

// Zero is left out because it ends a C string. Each byte is tried alone, between plain letters,
// inside a long flag, and finally with all the others in one string.
TEST(StrdupEscapeShell, EveryByte) {
  std::string all;
  std::string all_escaped;
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
    std::string one(1, static_cast<char>(byte));
    // A newline needs quotes because a shell drops a backslash together with the newline after it.
    // Other bytes outside the plain set get a backslash, so ; becomes \; while a stays a.
    std::string expected = byte == '\n' ? "'\n'" : passes_unescaped(byte) ? one : "\\" + one;
    EXPECT_EQ(strdup_escape_shell(one), expected);
    EXPECT_EQ(strdup_escape_shell("a" + one + "b"), "a" + expected + "b");
    // In a long flag of plain bytes, at each end and at both sides of the
    // sixteenth byte.
    const std::string plain = "-DAZ_az09+,-./:=@_-Iusr/include";
    // Every byte of plain passes unchanged, so the expected text is plain with the escaped byte
    // inserted at the same index. The last position appends it after the final byte.
    for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, plain.size()}) {
      std::string flag = plain;
      flag.insert(at, one);
      std::string escaped = plain;
      escaped.insert(at, expected);
      EXPECT_EQ(strdup_escape_shell(flag), escaped) << at;
    }
    all += one;
    all_escaped += expected;
  }
  EXPECT_EQ(strdup_escape_shell(all), all_escaped);
}

TEST(StrdupEscapeShell, Examples) {
  EXPECT_EQ(strdup_escape_shell(""), "");
  EXPECT_EQ(strdup_escape_shell("a;b"), "a\\;b");
  EXPECT_EQ(strdup_escape_shell("(x)"), "(x)");
  // A lone lead byte of a UTF-8 sequence is escaped like any other byte outside the plain set; the
  // input need not be valid UTF-8.
  EXPECT_EQ(strdup_escape_shell("\xC3"), "\\\xC3");
  EXPECT_EQ(strdup_escape_shell("-I/my dir"), "-I/my\\ dir");
  // Every byte needs a backslash here, so 1000 bytes grow to 2000, the largest growth that
  // backslashes alone can cause.
  std::string many(1000, '*');
  std::string doubled;
  for (char c : many) doubled += std::string("\\") + c;
  EXPECT_EQ(strdup_escape_shell(many), doubled);
}

TEST(UnescapeShellWords, UndoesTheEscapeOfEveryByte) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) {
    std::string one(1, static_cast<char>(byte));
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
    EXPECT_EQ(unescape_shell_words(strdup_escape_shell(one)), std::vector<std::string>{one});
    all += one;
  }
  EXPECT_EQ(unescape_shell_words(strdup_escape_shell(all)), std::vector<std::string>{all});
  // Empty text is one empty word, not an empty list.
  EXPECT_EQ(unescape_shell_words(""), std::vector<std::string>{""});
}

// An unescaped blank separates the two words of one flag, while a blank inside a word is escaped.
// That lets Core Kit come back as a single word, and an empty second word has to survive as well.
TEST(UnescapeShellWords, TheFlagsThatHoldTwoWords) {
  Package package;
  parse_libs(package, "-framework 'Core Kit' -framework ''", kPath);
  parse_cflags(package, "-idirafter \"/a b\"", kPath);
  ASSERT_EQ(package.libs.size(), 2u);
  EXPECT_EQ(unescape_shell_words(package.libs[0].text),
            (std::vector<std::string>{"-framework", "Core Kit"}));
  EXPECT_EQ(unescape_shell_words(package.libs[1].text),
            (std::vector<std::string>{"-framework", ""}));
  ASSERT_EQ(package.cflags.size(), 1u);
  EXPECT_EQ(unescape_shell_words(package.cflags[0].text),
            (std::vector<std::string>{"-idirafter", "/a b"}));
}

// The private field is parsed first, which shows that the mark follows the handler and not the
// position in the list.
TEST(FlagFields, LibsPrivateFlagsAreMarked) {
  Package package;
  parse_libs_private(package, "-lp", kPath);
  parse_libs(package, "-la -pthread", kPath);
  ASSERT_EQ(package.libs.size(), 3u);
  EXPECT_TRUE(package.libs[0].from_libs_private);
  EXPECT_FALSE(package.libs[1].from_libs_private);
  EXPECT_FALSE(package.libs[2].from_libs_private);
}

}  // namespace
