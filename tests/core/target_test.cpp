// Targets: the lookup of target files, their reading with the package file
// reader's messages, the built-in layout of a target without a file, and
// the precedence of the environment over the target file over the defaults.
#include "target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "build_config.h"
#include "cli_runner.h"
#include "diagnostics.h"
#include "platform.h"

namespace {

using Dirs = std::vector<std::string>;

// The fatal message reading a target file ends with; empty when it reads.
std::string read_error(const std::string& path) {
  // The catch below relies on this guard: while it is in scope, a fatal error arrives as a
  // FatalError exception, whose text is the message the tests compare.
  ScopedFatalThrow throwing;
  try {
    read_target_file(path);
  } catch (const FatalError& error) {
    return error.what();
  }
  return "";
}

// The map is captured by value, so the returned lookup stays usable after the argument is gone. A
// name missing from the map gives nullopt, while a name mapped to an empty string gives that
// string, which lets a test tell an unset variable from one set to nothing.
EnvLookup env_of(std::map<std::string, std::string> variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The result refers either into config or to the static text, so config must outlive it. A call on
// a temporary config is fine only within the same full expression.
const std::string& value(const TargetConfig& config, TargetSetting setting) {
  static const std::string none = "(none)";
  const std::optional<std::string>& v = at(config.value, setting);
  return v ? *v : none;
}

// The enumerator's number is the array index here, so this depends on the enumerators counting up
// from zero, which TableRowsFollowTheEnumAndFieldsAreFound checks for the table rows.
SettingSource source(const TargetConfig& config, TargetSetting setting) {
  return config.source[static_cast<std::size_t>(setting)];
}

TEST(TargetFile, FieldsAreSubstitutedLikePackageFileValues) {
  TempDir dir;
  // Lowercase sysroot= defines a variable and Sysroot: sets the field, so the two do not clash.
  // The backslash at the line end joins the next line with its indentation, which is why the
  // expected search path has two blanks after the colon.
  std::string path = dir.write("arm64.target",
                               "# a board\n"
                               "sysroot=/srv/arm64\n"
                               "Sysroot: ${sysroot}\n"
                               "Path: ${sysroot}/usr/lib/aarch64-linux-gnu/quarnix:\\\n"
                               "  ${sysroot}/usr/share/quarnix\n"
                               "SystemIncludePath:/usr/include\n"
                               "SystemLibraryPath :  /usr/lib:/lib   \n"
                               "SysrootMode: paths\n"
                               "Name: ignored, as is any other keyword\n"
                               "here=${qxfiledir}\n");
  TargetValues values = read_target_file(path);
  EXPECT_EQ(at(values, TargetSetting::sysroot), "/srv/arm64");
  EXPECT_EQ(at(values, TargetSetting::search_path),
            "/srv/arm64/usr/lib/aarch64-linux-gnu/quarnix:  /srv/arm64/usr/share/quarnix");
  EXPECT_EQ(at(values, TargetSetting::system_include_path), "/usr/include");
  EXPECT_EQ(at(values, TargetSetting::system_library_path), "/usr/lib:/lib");
  EXPECT_EQ(at(values, TargetSetting::sysroot_mode), "paths");
}

TEST(TargetFile, AFieldNotGivenStaysAbsentAndAnEmptyOneIsGiven) {
  TempDir dir;
  TargetValues values = read_target_file(dir.write("t.target", "Sysroot:\n"));
  EXPECT_EQ(at(values, TargetSetting::sysroot), "");
  EXPECT_EQ(at(values, TargetSetting::search_path), std::nullopt);
}

TEST(TargetFile, ErrorsHaveThePackageFileReadersMessages) {
  TempDir dir;
  struct Case {
    std::string content;
    std::string message;  // %s: the path
  };
  const std::vector<Case> cases = {
      {"Path: /a\nPath: /b\n", "Path field occurs twice in '%s'\n"},
      {"Sysroot: ${nowhere}\n", "Variable 'nowhere' not defined in '%s'\n"},
      {"x=1\nx=2\n", "Duplicate definition of variable 'x' in '%s'\n"},
      {"SysrootMode: both\n", "Unknown sysroot mode 'both' in '%s'; it is classic or paths\n"},
      {"SysrootMode: Paths\n", "Unknown sysroot mode 'Paths' in '%s'; it is classic or paths\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::string path = dir.write("bad.target", c.content);
    std::string expected = c.message;
    // The scratch path is known only at run time, so it takes the place of the two characters of
    // %s. Every message needs that marker: without it find returns npos and replace throws.
    expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(read_error(path), expected);
  }
  std::string missing = dir / "missing.target";
  EXPECT_EQ(read_error(missing), "Failed to open '" + missing + "': No such file or directory\n");
}

TEST(TargetFile, AnEmptyFileIsReportedAndGivesNothing) {
  TempDir dir;
  std::string path = dir.write("empty.target", "");
  // Set before reading so that the report about the empty file is printed, and put back before the
  // checks, since the flag outlives this test.
  want_verbose_errors = TRUE;
  testing::internal::CaptureStderr();
  TargetValues values = read_target_file(path);
  std::string err = testing::internal::GetCapturedStderr();
  want_verbose_errors = FALSE;
  EXPECT_EQ(err, "Target file '" + path + "' appears to be empty\n");
  for (const auto& v : values) EXPECT_EQ(v, std::nullopt);
}

TEST(TargetLookup, FirstRegularFileInDirectoryOrder) {
  TempDir dir;
  dir.write("b/aarch64-linux-gnu.target", "Sysroot: /b\n");
  dir.write("c/aarch64-linux-gnu.target", "Sysroot: /c\n");
  dir.mkdir("a/aarch64-linux-gnu.target");  // a directory is no target file
  // The first directory does not exist, a holds only a directory of the wanted name, and b and c
  // both hold a file: the search passes over the first two and stops at b.
  Dirs dirs = {dir / "none", dir / "a", dir / "b", dir / "c"};
  EXPECT_EQ(find_target_file("aarch64-linux-gnu", dirs), dir / "b/aarch64-linux-gnu.target");
  EXPECT_EQ(find_target_file("riscv64-linux-gnu", dirs), std::nullopt);

  // Both spellings find the file of the normal form, and read it.
  for (const char* name : {"aarch64-linux-gnu", "aarch64-unknown-linux-gnu"}) {
    std::optional<Target> target = find_target(name, dirs);
    ASSERT_TRUE(target) << name;
    EXPECT_EQ(target->name, "aarch64-linux-gnu");
    EXPECT_EQ(target->file, dir / "b/aarch64-linux-gnu.target");
    EXPECT_EQ(at(target->given, TargetSetting::sysroot), "/b");
  }
}

TEST(TargetLookup, WithoutAFileOnlyATripletIsATarget) {
  TempDir dir;
  dir.write("t/myboard.target", "Path: /boards/my\n");
  Dirs dirs = {dir / "t"};
  // No file in the directory bears this name, so the triplet form alone makes it a target; it gets
  // its normalized name and no file.
  std::optional<Target> triplet = find_target("riscv64-unknown-linux-gnu", dirs);
  ASSERT_TRUE(triplet);
  EXPECT_EQ(triplet->name, "riscv64-linux-gnu");
  EXPECT_EQ(triplet->file, std::nullopt);
  std::optional<Target> board = find_target("myboard", dirs);
  ASSERT_TRUE(board);
  EXPECT_EQ(at(board->given, TargetSetting::search_path), "/boards/my");
  EXPECT_FALSE(find_target("otherboard", dirs));
  // Joined to the directory, this name would lead to the existing myboard.target, so the empty
  // result shows that the name itself is refused.
  EXPECT_FALSE(find_target("../t/myboard", dirs));
  EXPECT_FALSE(find_target("", dirs));
}

TEST(TargetLookup, TargetPathComesBeforeTheBuiltInDirectories) {
  // The empty field between the two colons yields no directory, so only /one and /two come before
  // the built-in ones.
  setenv("QUARNIX_TARGET_PATH", "/one::/two", 1);
  Dirs expected = {"/one", "/two"};
  for (const std::string& dir : split_fields(QUARNIX_TARGET_DIRS, ":")) expected.push_back(dir);
  EXPECT_EQ(target_dirs(), expected);
  unsetenv("QUARNIX_TARGET_PATH");
  expected.erase(expected.begin(), expected.begin() + 2);
  EXPECT_EQ(target_dirs(), expected);
}

TEST(TargetDefaults, DebianMultiarchLayout) {
  Target target{"aarch64-linux-gnu", std::nullopt, {}};
  TargetConfig config = resolve_target(target, env_of({}));
  EXPECT_EQ(value(config, TargetSetting::sysroot), "(none)");
  EXPECT_EQ(value(config, TargetSetting::search_path),
            "/usr/local/lib/aarch64-linux-gnu/quarnix:/usr/local/share/quarnix:"
            "/usr/lib/aarch64-linux-gnu/quarnix:/usr/share/quarnix");
  EXPECT_EQ(value(config, TargetSetting::system_include_path),
            "/usr/include:/usr/include/aarch64-linux-gnu");
  EXPECT_EQ(value(config, TargetSetting::system_library_path),
            "/usr/lib:/lib:/usr/lib/aarch64-linux-gnu:/lib/aarch64-linux-gnu");
  EXPECT_EQ(value(config, TargetSetting::sysroot_mode), "classic");
  for (const TargetSettingRow& row : target_settings) {
    EXPECT_EQ(source(config, row.setting), SettingSource::built_in);
  }
}

TEST(TargetDefaults, TheDefaultSearchPathLiesInsideTheSysroot) {
  Target target{"aarch64-linux-gnu", std::nullopt, {}};
  // The trailing slash must not be doubled: /srv/arm64/ and /usr/share/quarnix give
  // /srv/arm64/usr/share/quarnix.
  at(target.given, TargetSetting::sysroot) = "/srv/arm64/";
  std::string inside =
      "/srv/arm64/usr/local/lib/aarch64-linux-gnu/quarnix:/srv/arm64/usr/local/share/quarnix:"
      "/srv/arm64/usr/lib/aarch64-linux-gnu/quarnix:/srv/arm64/usr/share/quarnix";
  EXPECT_EQ(value(resolve_target(target, env_of({})), TargetSetting::search_path), inside);
  // The sysroot of the environment decides, as everywhere.
  TargetConfig config = resolve_target(target, env_of({{"QUARNIX_SYSROOT_DIR", "/other"}}));
  // 21 is the length of /other/usr/local/lib/, enough to show that /other has replaced the
  // target's own /srv/arm64/ as the prefix.
  EXPECT_EQ(value(config, TargetSetting::search_path).substr(0, 21), "/other/usr/local/lib/");
  // The system directories are compared with flags as written: no sysroot.
  EXPECT_EQ(value(config, TargetSetting::system_include_path),
            "/usr/include:/usr/include/aarch64-linux-gnu");
}

// Each row of the table: the environment over the file over the default.
TEST(TargetPrecedence, EnvironmentOverTargetFileOverDefault) {
  for (const TargetSettingRow& row : target_settings) {
    SCOPED_TRACE(row.variable);
    Target target{"aarch64-linux-gnu", std::nullopt, {}};
    TargetConfig by_default = resolve_target(target, env_of({}));
    EXPECT_EQ(source(by_default, row.setting), SettingSource::built_in);

    at(target.given, row.setting) = "paths";  // a valid value for every row
    TargetConfig from_file = resolve_target(target, env_of({}));
    EXPECT_EQ(value(from_file, row.setting), "paths");
    EXPECT_EQ(source(from_file, row.setting), SettingSource::target_file);

    // Like paths, classic is accepted as a sysroot mode, so the same pair of values serves every
    // row and still tells the environment from the file.
    TargetConfig from_env = resolve_target(target, env_of({{row.variable, "classic"}}));
    EXPECT_EQ(value(from_env, row.setting), "classic");
    EXPECT_EQ(source(from_env, row.setting), SettingSource::environment);
    // What the target itself says is kept beside it.
    EXPECT_EQ(at(from_env.target_value, row.setting), "paths");

    // Set to the empty text, a variable still counts as set.
    EXPECT_EQ(value(resolve_target(target, env_of({{row.variable, ""}})), row.setting), "");
  }
}

TEST(TargetPrecedence, QuarnixPathIsNoPartOfTheTable) {
  Target target{"aarch64-linux-gnu", std::nullopt, {}};
  // QUARNIX_PATH is set in the lookup, yet the search path keeps its built-in source: the variable
  // in that row of the table is another one.
  TargetConfig config = resolve_target(target, env_of({{"QUARNIX_PATH", "/first"}}));
  EXPECT_EQ(source(config, TargetSetting::search_path), SettingSource::built_in);
}

TEST(TargetSettings, TableRowsFollowTheEnumAndFieldsAreFound) {
  for (std::size_t i = 0; i < target_settings.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(target_settings[i].setting), i);
    // The pointers are compared, so the lookup must return the row inside target_settings and not
    // a copy.
    EXPECT_EQ(find_target_field(target_settings[i].keyword), &target_settings[i]);
  }
  EXPECT_EQ(find_target_field("Name"), nullptr);
  EXPECT_EQ(find_target_field("path"), nullptr);
  EXPECT_EQ(parse_sysroot_mode("classic"), SysrootMode::classic);
  EXPECT_EQ(parse_sysroot_mode("paths"), SysrootMode::paths);
  EXPECT_EQ(parse_sysroot_mode(""), std::nullopt);
}

}  // namespace
