/*
 * Writes small package files into a scratch directory, parses them with parse_package_file and
 * checks the resulting Package, the diagnostics on stderr and the way a bad file ends the read.
 * Fatal conditions are seen in two ways: EXPECT_EXIT checks exit status and message in a child
 * process, while ScopedFatalThrow turns them into a FatalError that can be caught in place.
 * Further tests bound the text that substitution may produce for one file, and the last one parses
 * pseudo-random files in forked children. The diagnostics switches are global, so StderrCapture
 * turns them on and off around a parse.
 */
#include "package_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "fixtures.h"
#include "numbered.h"
#include "package.h"
#include "substitution.h"
#include "texts.h"

namespace {

using testing::ExitedWithCode;

// Every optional field read.
constexpr ParseSwitches kReadAll{
    .ignore_requires = false, .ignore_private_libs = false, .ignore_requires_private = false};

// Copies the table into a sorted map for comparison. A package without a table gives an empty map
// as well, so the null table needs a test of its own.
std::map<std::string, std::string> variables_of(const Package& package) {
  std::map<std::string, std::string> variables;
  if (package.variables) {
    package.variables->for_each(
        [&](const char* name, const char* value) { variables.emplace(name, value); });
  }
  return variables;
}

// Replaces every "%s" of a message with the path.
std::string with_path(std::string message, const std::string& path) {
  // The search goes on behind the inserted path, so a "%s" inside the path itself is not replaced
  // and the loop ends.
  for (std::size_t at = message.find("%s"); at != std::string::npos;
       at = message.find("%s", at + path.size())) {
    message.replace(at, 2, path);
  }
  return message;
}

// Turns the diagnostics channels on and collects what they write.
class StderrCapture {
 public:
  // gtest allows one stderr capture at a time, so finish must have run, or the object must be
  // gone, before the next one is made.
  StderrCapture(bool debug, bool errors) {
    want_debug_spew = debug;
    want_verbose_errors = errors;
    testing::internal::CaptureStderr();
  }
  // Ends the capture even when an ASSERT leaves the test early; otherwise the switches would stay
  // on and the next capture would abort.
  ~StderrCapture() { finish(); }
  std::string finish() {
    // Later calls return the saved text, so a test can call finish itself and the destructor then
    // does nothing more. The switches are set to off, not back to their earlier values.
    if (!done_) {
      text_ = testing::internal::GetCapturedStderr();
      want_debug_spew = FALSE;
      want_verbose_errors = FALSE;
      done_ = true;
    }
    return text_;
  }

 private:
  bool done_ = false;
  std::string text_;
};

// Each test gets its own scratch directory, but all content given to parse and path_for goes to
// the same demo.qx in it. A second call overwrites the first file, and a path kept from before
// then leads to the new content.
class PackageFile : public testing::Test {
 protected:
  std::unique_ptr<Package> parse(const std::string& content, ParseSwitches switches = kReadAll) {
    return parse_package_file(path_for(content), switches);
  }
  std::string path_for(const std::string& content) { return dir_.write("demo.qx", content); }

  TempDir dir_;
};

// An absent value means that the field was never set; an empty string means that it was present
// without a value, as with "Name:".
struct TextFieldCase {
  std::string file;
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> description;
  std::optional<std::string> url;
};

// Keywords are matched with their exact case, and a line without a colon right after the keyword
// and its blanks sets nothing. "$${x}" gives the literal text "${x}". The last case passes its
// length, 22 bytes, because the literal would otherwise end at the NUL; the name stops there, at
// "ab", but the next line is still read.
TEST_F(PackageFile, TextFields) {
  const auto none = std::nullopt;
  const TextFieldCase cases[] = {
      {"Name : foo", "foo", none, none, none},
      {"Name:foo", "foo", none, none, none},
      {"Name:   foo   ", "foo", none, none, none},
      {"\t Name\t:\tfoo bar \r\n", "foo bar", none, none, none},
      {"Name:", "", none, none, none},
      {"name: foo", none, none, none, none},
      {"NAME: foo", none, none, none, none},
      {"Name", none, none, none, none},
      {"Name foo", none, none, none, none},
      {"Name-x: foo", none, none, none, none},
      {": foo", none, none, none, none},
      {"Name: a=b", "a=b", none, none, none},
      {"Description: a: b", none, none, "a: b", none},
      {"Version: 1.0 # the version", none, "1.0", none, none},
      {"URL: http://example.org/x?y=1", none, none, none, "http://example.org/x?y=1"},
      {"Name:\\\n  foo", "foo", none, none, none},
      {"Name: $${x}", "${x}", none, none, none},
      {"v=1.2\nVersion: ${v}.3", none, "1.2.3", none, none},
      {"Name: n\nVersion: 1\nDescription: d\nURL: u", "n", "1", "d", "u"},
      {std::string("Name: ab\0cd\nVersion: 2", 22), "ab", "2", none, none},
  };
  for (const TextFieldCase& c : cases) {
    SCOPED_TRACE("file: " + c.file);
    std::unique_ptr<Package> package = parse(c.file);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(optional_string(package->name), c.name);
    EXPECT_EQ(optional_string(package->version), c.version);
    EXPECT_EQ(optional_string(package->description), c.description);
    EXPECT_EQ(optional_string(package->url), c.url);
  }
}

struct VariableCase {
  std::string file;
  std::map<std::string, std::string> variables;
};

// qxfiledir can be used without a definition and does not appear in the table; a file that defines
// it gets its own value and no duplicate error. Substituted text is not scanned again: with a set
// to the literal "${b}", c becomes "${b}" too, although b is undefined. A name with a blank or a
// hyphen makes the line no definition at all.
TEST_F(PackageFile, VariableDefinitions) {
  const std::string dir = dir_.path();
  const VariableCase cases[] = {
      {"x=a:b", {{"x", "a:b"}}},
      {"x = 1", {{"x", "1"}}},
      {"x\t=\t 1 2 ", {{"x", "1 2"}}},
      {"=value", {{"", "value"}}},
      {"x.y = 1", {{"x.y", "1"}}},
      {"lib_dir2=/x", {{"lib_dir2", "/x"}}},
      {"x=", {{"x", ""}}},
      {"x==", {{"x", "="}}},
      {"prefix=/usr\nlibdir=${prefix}/lib", {{"prefix", "/usr"}, {"libdir", "/usr/lib"}}},
      {"a = 1 \\# 2", {{"a", "1 # 2"}}},
      {"a=$${b}\nc=${a}", {{"a", "${b}"}, {"c", "${b}"}}},
      {"d=${qxfiledir}/inc", {{"d", dir + "/inc"}}},
      {"qxfiledir=/own\nd=${qxfiledir}", {{"qxfiledir", "/own"}, {"d", "/own"}}},
      {"foo bar = 1", {}},
      {"x : y", {}},
      {"-x = 1", {}},
      {"x-y = 1", {}},
  };
  for (const VariableCase& c : cases) {
    SCOPED_TRACE("file: " + c.file);
    std::unique_ptr<Package> package = parse(c.file);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(variables_of(*package), c.variables);
  }
}

// "foo bar = 1" is not a definition, so no table is made for it. A lone "=" is one: it defines the
// variable with the empty name as an empty value.
TEST_F(PackageFile, VariableMapIsAbsentUntilTheFirstDefinition) {
  EXPECT_EQ(parse("Name: x\nfoo bar = 1\n")->variables, nullptr);
  EXPECT_NE(parse("=")->variables, nullptr);
}

TEST_F(PackageFile, EmptyNameVariableIsReachable) {
  std::unique_ptr<Package> package = parse("=value\nName: ${}\n");
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->name, "value");
}

TEST_F(PackageFile, FullRecord) {
  std::unique_ptr<Package> package = parse(
      "# A complete file\n"
      "prefix=/opt/demo\n"
      "libdir=${prefix}/lib\n"
      "\n"
      "Name: Demo\r\n"
      "Description: A demo: library\n"
      "Version: 1.2.3\n"
      "URL: https://example.org/demo\n"
      "Requires: a >= 1, b\n"
      "Requires.private: c\n"
      "Conflicts: d < 0.5\n"
      "Libs: -L${libdir} -ldemo\n"
      "Libs.private: -lm\n"
      "Cflags: -I${prefix}/include -DDEMO\n");
  ASSERT_NE(package, nullptr);
  // The key, the path position, the uninstalled mark and the resolved requirement pointers are not
  // the parser's work. They keep their initial values here, and the loader fills them in after the
  // parse.
  EXPECT_EQ(package->key, "");
  EXPECT_EQ(package->qxfiledir, dir_.path());
  EXPECT_EQ(package->name, "Demo");
  EXPECT_EQ(package->description, "A demo: library");
  EXPECT_EQ(package->version, "1.2.3");
  EXPECT_EQ(package->url, "https://example.org/demo");
  ASSERT_EQ(package->requires_specs.size(), 2u);
  EXPECT_EQ(package->requires_specs[0].name, "a");
  EXPECT_EQ(package->requires_specs[0].comparison, CMP_GE);
  EXPECT_EQ(package->requires_specs[0].version, "1");
  EXPECT_EQ(package->requires_specs[0].owner, package.get());
  EXPECT_EQ(package->requires_specs[1].name, "b");
  ASSERT_EQ(package->requires_private_specs.size(), 1u);
  EXPECT_EQ(package->requires_private_specs[0].name, "c");
  ASSERT_EQ(package->conflicts.size(), 1u);
  EXPECT_EQ(package->conflicts[0].comparison, CMP_LT);
  // Libs and Libs.private go into one list, in the order of the file, with a separate count for
  // each field. The first flag also shows nested use: libdir was itself built from prefix, giving
  // "/opt/demo/lib".
  ASSERT_EQ(package->libs.size(), 3u);
  EXPECT_EQ(package->libs[0].text, "-L/opt/demo/lib");
  EXPECT_EQ(package->libs[1].text, "-ldemo");
  EXPECT_EQ(package->libs[2].text, "-lm");
  ASSERT_EQ(package->cflags.size(), 2u);
  EXPECT_EQ(package->cflags[0].text, "-I/opt/demo/include");
  EXPECT_EQ(package->cflags[1].text, "-DDEMO");
  EXPECT_EQ(package->libs_field_count, 1);
  EXPECT_EQ(package->libs_private_field_count, 1);
  EXPECT_TRUE(package->requires_.empty());
  EXPECT_TRUE(package->requires_private.empty());
  EXPECT_FALSE(package->uninstalled);
  EXPECT_EQ(package->path_position, 0);
  EXPECT_FALSE(package->in_requires_chain);
}

// A case that names no switches reads every optional field, so an error in a private field is not
// skipped.
struct FatalCase {
  std::string file;
  std::string message;  // %s stands for the file's path
  ParseSwitches switches = kReadAll;
};

// Repetition is checked before the value is substituted: a second definition that uses an
// undefined variable is reported as a duplicate. A variable is stored only after its own value is
// built, so "x=${x}" is undefined, and so is a use that stands above the definition. An empty
// first value, as in "Name:", still counts as the field's first occurrence.
TEST_F(PackageFile, FatalErrors) {
  const FatalCase cases[] = {
      {"prefix=/usr\nprefix=/opt", "Duplicate definition of variable 'prefix' in '%s'\n"},
      {"=a\n=b", "Duplicate definition of variable '' in '%s'\n"},
      {"x=1\nx=${undefined}", "Duplicate definition of variable 'x' in '%s'\n"},
      {"Name: a\nName: b", "Name field occurs twice in '%s'\n"},
      {"Name:\nName: b", "Name field occurs twice in '%s'\n"},
      {"Name: a\nName: ${undefined}", "Name field occurs twice in '%s'\n"},
      {"Version: 1\nVersion: 2", "Version field occurs twice in '%s'\n"},
      {"Description: a\nDescription: b", "Description field occurs twice in '%s'\n"},
      {"URL: a\nURL: b", "URL field occurs twice in '%s'\n"},
      {"libdir=${prefix}/lib\nprefix=/usr", "Variable 'prefix' not defined in '%s'\n"},
      {"x=${x}", "Variable 'x' not defined in '%s'\n"},
      {"Name: ${n}", "Variable 'n' not defined in '%s'\n"},
      {"Requires: ${r}", "Variable 'r' not defined in '%s'\n"},
      {"Requires.private: ${r}", "Variable 'r' not defined in '%s'\n"},
      {"Libs.private: ${r}", "Variable 'r' not defined in '%s'\n"},
      {"Cflags: ${r}", "Variable 'r' not defined in '%s'\n"},
      {"Requires: foo,", "Empty package name in Requires or Conflicts in file '%s'\n"},
      {"Conflicts: a\nConflicts: b", "Conflicts field occurs twice in '%s'\n"},
      {"Libs: -la\nLibs: -lb", "Libs field occurs twice in '%s'\n"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE("file: " + c.file);
    std::string path = path_for(c.file);
    EXPECT_EXIT(
        {
          want_verbose_errors = TRUE;
          parse_package_file(path, c.switches);
        },
        ExitedWithCode(1), testing::Eq(with_path(c.message, path)));
  }
}

// Each fatal condition carries the kind of what went wrong, so that a
// harness need not read the message.
TEST_F(PackageFile, FatalErrorsCarryTheirKind) {
  struct KindCase {
    std::string file;
    FatalKind kind;
  };
  const KindCase cases[] = {
      {"x=${undefined}", FatalKind::undefined_variable},
      {"Cflags: -I${undefined}", FatalKind::undefined_variable},
      {"x=1\nx=${undefined}", FatalKind::duplicate_variable},
      {"Name: a\nName: ${undefined}", FatalKind::repeated_field},
      {"Conflicts: a\nConflicts: b", FatalKind::repeated_field},
      {"Libs: -la\nLibs: -lb", FatalKind::repeated_field},
      {"Libs.private: -la\nLibs.private: -lb", FatalKind::repeated_field},
      {"Cflags: -DA\nCFlags: -DB", FatalKind::repeated_field},
      {"Requires: foo,", FatalKind::bad_requirement_list},
      {"Requires.private: a >> 1", FatalKind::bad_requirement_list},
      {"Conflicts: a >=", FatalKind::bad_requirement_list},
      {"Libs: 'x", FatalKind::bad_flag_field},
      {"Cflags: \"x", FatalKind::bad_flag_field},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE("file: " + c.file);
    std::string path = path_for(c.file);
    try {
      // While this object lives, a fatal condition throws instead of ending the process, so the
      // cases can run in the test process itself. If the parse returns normally, the line after it
      // records the failure.
      ScopedFatalThrow throw_on_fatal;
      parse_package_file(path, kReadAll);
      ADD_FAILURE() << "no fatal condition";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.kind(), c.kind) << error.what();
    }
  }
}

TEST_F(PackageFile, FatalErrorsExitSilentlyWhenErrorsAreNotPrinted) {
  std::string path = path_for("Name: a\nName: b\n");
  EXPECT_EXIT(
      {
        want_verbose_errors = FALSE;
        parse_package_file(path, kReadAll);
      },
      ExitedWithCode(1), testing::Eq(""));
}

TEST_F(PackageFile, SkippedLinesAreNotLookedAt) {
  // Undefined variables and syntax errors in skipped lines go unnoticed.
  const ParseSwitches skip_all{
      .ignore_requires = true, .ignore_private_libs = true, .ignore_requires_private = true};
  // Both channels are on, so any complaint about the skipped values would show in the text
  // compared below.
  StderrCapture capture(true, true);
  std::unique_ptr<Package> package = parse(
      "Requires: ${undefined} foo,\n"
      "Requires.private: ${undefined}\n"
      "Libs.private: ${undefined} '\n",
      skip_all);
  std::string path = dir_ / "demo.qx";
  // The trace shows each line even when it is skipped. A skipped Requires or Requires.private
  // passes without a word, while a skipped Libs.private is reported as an unknown keyword and
  // leaves its count at 0.
  EXPECT_EQ(capture.finish(), "Parsing package file '" + path +
                                  "'\n"
                                  "  line>Requires: ${undefined} foo,\n"
                                  "  line>Requires.private: ${undefined}\n"
                                  "  line>Libs.private: ${undefined} '\n"
                                  "Unknown keyword 'Libs.private' in '" +
                                  path + "'\n");
  ASSERT_NE(package, nullptr);
  EXPECT_TRUE(package->requires_specs.empty());
  EXPECT_TRUE(package->requires_private_specs.empty());
  EXPECT_TRUE(package->libs.empty());
  EXPECT_EQ(package->libs_private_field_count, 0);
}

// Each switch drops its own field and leaves the other three alone. The last case pins the
// defaults: Requires is read, the two private fields are not.
TEST_F(PackageFile, SwitchesDecideWhichFieldsAreRead) {
  const std::string file =
      "Requires: a\n"
      "Requires.private: b\n"
      "Libs: -la\n"
      "Libs.private: -lb\n";
  struct Case {
    ParseSwitches switches;
    std::size_t requires_count;
    std::size_t requires_private_count;
    std::vector<std::string> libs;
  };
  const Case cases[] = {
      {kReadAll, 1, 1, {"-la", "-lb"}},
      {{.ignore_requires = true, .ignore_private_libs = false, .ignore_requires_private = false},
       0,
       1,
       {"-la", "-lb"}},
      {{.ignore_requires = false, .ignore_private_libs = true, .ignore_requires_private = false},
       1,
       1,
       {"-la"}},
      {{.ignore_requires = false, .ignore_private_libs = false, .ignore_requires_private = true},
       1,
       0,
       {"-la", "-lb"}},
      {ParseSwitches{}, 1, 0, {"-la"}},
  };
  for (const Case& c : cases) {
    // The loop variable is a reference into the array, so the difference of the addresses is the
    // index of the case.
    SCOPED_TRACE(testing::Message() << "case #" << &c - cases);
    std::unique_ptr<Package> package = parse(file, c.switches);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->requires_specs.size(), c.requires_count);
    EXPECT_EQ(package->requires_private_specs.size(), c.requires_private_count);
    std::vector<std::string> libs;
    for (const Flag& flag : package->libs) libs.push_back(flag.text.str());
    EXPECT_EQ(libs, c.libs);
  }
}

// Ignored lines are not counted, so the repetition that is fatal when private libs are read passes
// here, and neither flag is kept.
TEST_F(PackageFile, IgnoredPrivateLibsMayRepeat) {
  std::unique_ptr<Package> package =
      parse("Libs.private: -la\nLibs.private: -lb\n", ParseSwitches{});
  ASSERT_NE(package, nullptr);
  EXPECT_TRUE(package->libs.empty());
}

// Comments are removed before a line is traced, so "# comment" shows as an empty line, while the
// blanks around "  name: y  " are kept. "Requires-private" and "foo bar" do not form a keyword or
// a variable name and draw no message; ": v" does, with an empty keyword. Name is traced with its
// "${x}" still in place, since substitution comes later.
TEST_F(PackageFile, DebugLines) {
  std::string path = path_for(
      "# comment\n"
      "x = 1\n"
      "  name: y  \n"
      "Requires-private: z\n"
      "foo bar = 1\n"
      ": v\n"
      "\n"
      "Name: ${x}\n");
  // Errors are off here, which shows that the lines about unknown keywords belong to the debug
  // channel.
  StderrCapture capture(true, false);
  std::unique_ptr<Package> package = parse_package_file(path, kReadAll);
  EXPECT_EQ(capture.finish(), with_path("Parsing package file '%s'\n"
                                        "  line>\n"
                                        "  line>x = 1\n"
                                        " Variable declaration, 'x' has value '1'\n"
                                        "  line>  name: y  \n"
                                        "Unknown keyword 'name' in '%s'\n"
                                        "  line>Requires-private: z\n"
                                        "  line>foo bar = 1\n"
                                        "  line>: v\n"
                                        "Unknown keyword '' in '%s'\n"
                                        "  line>\n"
                                        "  line>Name: ${x}\n",
                                        path));
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->name, "1");
  EXPECT_TRUE(package->requires_specs.empty());
}

TEST_F(PackageFile, DebugLinesAreQuietByDefault) {
  StderrCapture capture(false, false);
  parse("x = 1\nname: y\n");
  EXPECT_EQ(capture.finish(), "");
}

// An empty file draws a message but is not a failure: the caller gets a package with its directory
// set and nothing else, not null.
TEST_F(PackageFile, EmptyFile) {
  std::string path = path_for("");
  StderrCapture capture(false, true);
  std::unique_ptr<Package> package = parse_package_file(path, kReadAll);
  EXPECT_EQ(capture.finish(), "Package file '" + path + "' appears to be empty\n");
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->qxfiledir, dir_.path());
  EXPECT_FALSE(package->name);
  EXPECT_EQ(package->variables, nullptr);
}

// One byte of content is enough for the file not to count as empty, even if no line is left after
// comments and blanks are removed.
TEST_F(PackageFile, FileOfCommentsAndBlankLinesIsNotEmpty) {
  for (const char* content : {"\n", "# only a comment", "\n\n  \t\n# x\n\r\n"}) {
    SCOPED_TRACE(content);
    StderrCapture capture(false, true);
    std::unique_ptr<Package> package = parse(content);
    EXPECT_EQ(capture.finish(), "");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->qxfiledir, dir_.path());
    EXPECT_FALSE(package->name || package->version || package->description || package->url);
    EXPECT_EQ(package->variables, nullptr);
  }
}

// A file that cannot be opened gives null without ending the process, so a caller must check the
// result. The debug line "Parsing package file" is missing although debug is on, as the open comes
// first.
TEST_F(PackageFile, MissingFile) {
  std::string path = dir_ / "missing.qx";
  StderrCapture capture(true, true);
  std::unique_ptr<Package> package = parse_package_file(path, kReadAll);
  EXPECT_EQ(capture.finish(), "Failed to open '" + path + "': No such file or directory\n");
  EXPECT_EQ(package, nullptr);
}

// The bytes of text up to the end of its n-th line (line feeds only).
std::size_t bytes_through_line(const std::string& text, int n) {
  // The text must have at least n line feeds. Past the last one, find returns npos, adding 1 wraps
  // to 0 and the count starts again from the front. For "a\nbc\n" and n = 2, end goes from 0 to 2
  // and then to 5.
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) end = text.find('\n', end) + 1;
  return end;
}

// The bound of the text a file's substitutions produce at a line ending
// after bytes_read bytes.
std::uint64_t expansion_bound(std::size_t bytes_read) {
  return kExpansionBaseBytes + kExpansionPerFileByte * bytes_read;
}

// The message of too_large that a parse under ScopedFatalThrow meets, or
// "" when the file parses.
std::string expansion_failure(const std::string& path) {
  // A file that cannot be opened also gives "", because the parser returns null for it without a
  // fatal condition. A fatal condition of another kind fails the EXPECT but still returns its
  // message, so the caller's comparison fails too.
  try {
    ScopedFatalThrow throw_on_fatal;
    parse_package_file(path, kReadAll);
  } catch (const FatalError& error) {
    EXPECT_EQ(error.kind(), FatalKind::too_large) << error.what();
    return error.what();
  }
  return "";
}

// Each variable defined as the one before twice over: 21 short lines ask
// for 32 MiB, the 29 of the attack for 8 GiB. The read ends at the first
// line past the bound, before the value is built.
TEST_F(PackageFile, DoublingVariablesEndAtTheBound) {
  std::string file = "v0=xxxxxxxxxxxxxxxx\n";
  for (int i = 1; i <= 28; ++i) {
    std::string before = "${" + numbered("v", i - 1) + "}";
    file += numbered("v", i) + "=" + before + before + "\n";
  }
  // The read ends long before this line, so the field is never substituted.
  file += "Cflags: ${v28}\n";
  std::string path = path_for(file);
  // v20 would be 16 MiB long, and the file's text 32 MiB.
  EXPECT_EQ(expansion_failure(path),
            "Variable 'v19' on line 21 of '" + path + "' takes the file's substituted text past " +
                std::to_string(expansion_bound(bytes_through_line(file, 21))) + " bytes\n");
}

// A file that defines a 1 MiB value and then uses it as often as given.
std::string file_with_uses(int uses) {
  std::string file = "a=" + std::string(1 << 20, 'x') + "\n";
  for (int i = 1; i <= uses; ++i) file += numbered("b", i) + "=${a}\n";
  return file + "Name: n\nVersion: 1\nDescription: d\n";
}

// The bound grows with the file: a 1 MiB value may be used as often as
// the bytes read allow, 31 times after its line, but not 32.
TEST_F(PackageFile, ExpansionIsBoundedInProportionToTheFile) {
  std::string fits = path_for(file_with_uses(31));
  EXPECT_EQ(expansion_failure(fits), "");
  // Parsed again because expansion_failure drops the package. This call is outside a
  // ScopedFatalThrow, so a fatal condition here would end the test program.
  std::unique_ptr<Package> package = parse_package_file(fits, kReadAll);
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->variables->lookup_view("b31"), std::string(1 << 20, 'x'));

  std::string over = file_with_uses(32);
  // This overwrites the file that fits names, since both use demo.qx, so everything about the
  // smaller file has to be checked before this point.
  std::string path = path_for(over);
  EXPECT_EQ(expansion_failure(path),
            "Variable 'a' on line 33 of '" + path + "' takes the file's substituted text past " +
                std::to_string(expansion_bound(bytes_through_line(over, 33))) + " bytes\n");
}

// Each file has a bound of its own, and substitution outside a file none:
// what one file produced, or a read that ended at its bound, leaves
// nothing behind.
TEST_F(PackageFile, EachFileHasItsOwnBound) {
  // Each read of it comes within a few bytes of the bound.
  std::string fits = path_for(file_with_uses(31));
  EXPECT_EQ(expansion_failure(fits), "");
  // A running total kept from the first read would put this second one past the bound.
  EXPECT_EQ(expansion_failure(fits), "");
  // v0 is 1 MiB, so v1 to v4 ask for 2 + 4 + 8 + 16 = 30 MiB and v5 would bring the sum to 62 MiB,
  // well past what a file of this size may produce.
  std::string doubling = "v0=" + std::string(1 << 20, 'x') + "\n";
  for (int i = 1; i <= 6; ++i) {
    std::string before = "${" + numbered("v", i - 1) + "}";
    doubling += numbered("v", i) + "=" + before + before + "\n";
  }
  // Written under another name so that demo.qx, which fits still names, keeps its content for the
  // read that follows.
  EXPECT_NE(expansion_failure(dir_.write("doubling.qx", doubling)), "");
  EXPECT_EQ(expansion_failure(fits), "");
  std::string big = std::string(12 << 20, 'x');
  Package package;
  package.variables = std::make_unique<StringTable>();
  package.variables->insert("big", big);
  std::string text;
  for (int i = 0; i < 4; ++i) text += "${big}";
  // Four uses of 12 MiB make 48 MiB, more than the files above were allowed. The package was built
  // by hand and no file is being read, so no bound may apply; a limit left over from the previous
  // parse would end the process here.
  EXPECT_EQ(trim_and_sub(package, text, "(none)").size(), 4 * big.size());
}

// Changes the working directory for the lifetime of the object.
class WorkingDirectory {
 public:
  // The old directory is saved in the initialiser, before the body changes it. With a null buffer
  // getcwd allocates the result itself, on the platforms that support this.
  explicit WorkingDirectory(const std::string& dir) : saved_(getcwd(nullptr, 0)) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  // Goes back before the fixture removes its scratch directory, as this object is a local of the
  // test and dies before the fixture's members.
  ~WorkingDirectory() { EXPECT_EQ(chdir(saved_.get()), 0); }

 private:
  // The buffer comes from malloc, so it must go to free; the default deleter of unique_ptr would
  // call delete on it.
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> saved_;
};

// The directory is taken from the path as written, not resolved: ".." stays, a name without a
// slash gives ".", and a run of slashes before the file name is dropped whole.
TEST_F(PackageFile, QxfiledirIsTheDirectoryPartOfThePath) {
  dir_.write("foo.qx", "d=${qxfiledir}\n");
  dir_.write("sub/foo.qx", "d=${qxfiledir}\n");
  WorkingDirectory cwd(dir_.path());
  const std::pair<std::string, std::string> cases[] = {
      {"foo.qx", "."},        {"./foo.qx", "."},           {"sub/foo.qx", "sub"},
      {"sub//foo.qx", "sub"}, {"sub/../foo.qx", "sub/.."}, {dir_ / "sub/foo.qx", dir_ / "sub"},
      {"sub///foo.qx", "sub"}, {"foo.qx", "."},
  };
  // The paths forwards twice, then backwards twice: the directory changes
  // from one file to the next, or stays (where a round ends and the next
  // begins with the same path).
  for (int round = 0; round < 4; ++round) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      // With eight cases, rounds 0 and 1 go from index 0 to 7 and rounds 2 and 3 from 7 to 0.
      // Index 0 and 7 hold the same path, so each change of round parses foo.qx twice in a row. A
      // directory remembered from the previous file would show as a wrong value in one of these
      // steps.
      const auto& [path, dir] = cases[round < 2 ? i : std::size(cases) - 1 - i];
      SCOPED_TRACE(path);
      std::unique_ptr<Package> package = parse_package_file(path, kReadAll);
      ASSERT_NE(package, nullptr);
      EXPECT_EQ(package->qxfiledir, dir);
      EXPECT_EQ(variables_of(*package).at("d"), dir);
    }
  }
}

// Pseudo-random files: lines that look like fields and definitions, with
// values made of the bytes that the format gives a meaning to.
std::string random_file(std::mt19937& random) {
  // The empty keyword makes lines that start with a separator, and x, y and qxfiledir give the
  // references among the values something to find or to repeat.
  static const std::string keywords[] = {"Name",      "Version",   "Description",
                                         "URL",       "Requires",  "Requires.private",
                                         "Conflicts", "Libs",      "Libs.private",
                                         "Cflags",    "CFlags",    "x",
                                         "y",         "qxfiledir", "",
                                         "name",      "#"};
  static const std::string separators[] = {":", " : ", "=", " = ", "", " "};
  static const std::string values[] = {
      "a",       "1.0",  " ",        "\t",    ",",          ">=",         "<",
      "!=",      "=",    "==",       "$",     "$$",         "${x}",       "${y}",
      "${",      "}",    "'",        "\"",    "\\",         "\\#",        "#",
      "-l",      "-L",   "-I",       "-lib:", "-framework", "-idirafter", std::string("\0", 1),
      "\xA0",    "\xFF", "foo >= 1", "a ,",   " , ",        "x <",        ">= ,",
      "-I'/a b'"};
  // The empty ending joins the next line to this one, and the backslash before a line feed makes a
  // continuation.
  static const std::string line_ends[] = {"\n", "\r\n", "\r", "\n\r", "\\\n", ""};
  // Returns a reference into the array it is given, which stays valid because the tables are
  // static. Taking the remainder of the engine's output keeps the choice free of the standard
  // distributions, whose results differ between libraries.
  auto pick = [&](const auto& choices) -> const std::string& {
    return choices[random() % std::size(choices)];
  };
  std::string file;
  // Up to 7 lines of up to 11 words each. About one word in eight is a single byte of any value
  // instead of an entry of the table; zero lines give an empty file.
  for (std::size_t lines = random() % 8; lines > 0; --lines) {
    file += pick(keywords) + pick(separators);
    for (std::size_t words = random() % 12; words > 0; --words) {
      file += random() % 8 == 0 ? std::string(1, static_cast<char>(random() % 256)) : pick(values);
    }
    file += pick(line_ends);
  }
  return file;
}

TEST_F(PackageFile, RandomFilesParseOrEndWithStatusOne) {
  // The fixed seed makes a failing file come up again in the next run of the same program.
  std::mt19937 random(20240611);
  int failures = 0;
  for (int i = 0; i < 300 && failures < 5; ++i) {
    std::string content = random_file(random);
    std::string path = path_for(content);
    // The three lowest bits of i set the switches, so eight files in a row go through all
    // combinations. For i = 5, binary 101, both kinds of requirements are skipped and the private
    // libs are read.
    ParseSwitches switches{.ignore_requires = (i & 1) != 0,
                           .ignore_private_libs = (i & 2) != 0,
                           .ignore_requires_private = (i & 4) != 0};
    // Output still in the buffers would be copied into the child and could be written a second
    // time when the child exits through a fatal condition.
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Runs in the child because a fatal condition exits the process and a crash kills it; either
      // way the parent only sees a wait status.
      parse_package_file(path, switches);
      // Ends the child at once, without exit handlers, so that it does not go on with the parent's
      // loop and the remaining tests.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Status 0 is a completed parse, also one that returned null, and 1 is a fatal condition. A
    // child killed by a signal has not exited, so WIFEXITED is tested first: the exit status means
    // nothing without it.
    bool ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    if (!ok) {
      // Counted so that the loop can stop after five failures instead of printing hundreds of
      // files. PrintToString escapes the unprintable bytes, so the content can be copied from the
      // message.
      ++failures;
      ADD_FAILURE() << "file #" << i << " ended with wait status " << status << ": "
                    << testing::PrintToString(content);
    }
  }
}

}  // namespace
