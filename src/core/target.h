// Targets: what differs when the tool answers for another machine.
//
// A target is described by a file TARGET.target in the package file syntax
// (variable definitions and "Keyword: value" lines, read by the package
// file reader with its messages), found in the directories of
// QUARNIX_TARGET_PATH, then in the built-in target directories
// (<sysconfdir>/quarnix/targets, <datadir>/quarnix/targets). A target of
// triplet form that no file describes gets the multiarch layout of a Debian
// system for that triplet.
//
// Each setting is decided by one row of target_settings: its environment
// variable when set, else the target file's field when given, else the
// built-in default:
//
//   setting              variable                     field              default
//   sysroot              QUARNIX_SYSROOT_DIR          Sysroot            none
//   search path          QUARNIX_LIBDIR               Path               S/usr/local/lib/T/quarnix:
//                                                                        S/usr/local/share/quarnix:
//                                                                        S/usr/lib/T/quarnix:
//                                                                        S/usr/share/quarnix
//   system include path  QUARNIX_SYSTEM_INCLUDE_PATH  SystemIncludePath  /usr/include:
//                                                                        /usr/include/T
//   system library path  QUARNIX_SYSTEM_LIBRARY_PATH  SystemLibraryPath  /usr/lib:/lib:
//                                                                        /usr/lib/T:/lib/T
//   sysroot mode         QUARNIX_SYSROOT_MODE         SysrootMode        classic
//
// (T the target's name, S the sysroot decided by the first row, or nothing.)
// QUARNIX_PATH still comes in front of the search path, and C_INCLUDE_PATH
// and CPLUS_INCLUDE_PATH still add system include directories. A target run
// never falls back to the build machine's built-in search path.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the sysroot goes into flags: classic puts it in front of every -I and
// -L directory of every package; paths in front of the directory of every
// path flag of the packages whose file lies inside it (sysroot_paths.h).
enum class SysrootMode { classic, paths };

// The mode a text names ("classic", "paths"); nothing for any other text.
std::optional<SysrootMode> parse_sysroot_mode(std::string_view text);

// The settings, in the order they are decided (the default search path
// depends on the sysroot).
enum class TargetSetting : std::size_t {
  sysroot,
  search_path,
  system_include_path,
  system_library_path,
  sysroot_mode,
};
inline constexpr std::size_t kTargetSettingCount = 5;

// One row of the precedence table.
struct TargetSettingRow {
  TargetSetting setting;
  std::string_view keyword;  // the target file's field
  const char* variable;      // the environment variable that overrides it
};
extern const std::array<TargetSettingRow, kTargetSettingCount> target_settings;

// One value per setting, indexed by TargetSetting; absent where not given.
using TargetValues = std::array<std::optional<std::string>, kTargetSettingCount>;

inline std::optional<std::string>& at(TargetValues& values, TargetSetting setting) {
  return values[static_cast<std::size_t>(setting)];
}
inline const std::optional<std::string>& at(const TargetValues& values, TargetSetting setting) {
  return values[static_cast<std::size_t>(setting)];
}

// The row of a target file field; null for any other keyword.
const TargetSettingRow* find_target_field(std::string_view keyword);

// The directories searched for target files: those of QUARNIX_TARGET_PATH
// (empty fields skipped), then the built-in ones.
std::vector<std::string> target_dirs();

// The first regular file NAME.target in the directories, in order.
std::optional<std::string> find_target_file(const std::string& name,
                                            const std::vector<std::string>& dirs);

// Reads a target file: its fields, substituted as package file values are.
// An error in it (a field given twice, an undefined or twice defined
// variable, an unknown sysroot mode, a file that cannot be opened) ends the
// process with the package file reader's kind of message. Other keywords
// are ignored, as in a package file.
TargetValues read_target_file(const std::string& path);

struct Package;

// Reads one logical line of the target file at path into values: a variable
// definition into holder (a package standing for the file, whose variables
// substitute as a package file's do), a field into its value. A field given
// twice, an undefined or twice defined variable end the process.
void read_target_line(Package& holder, std::string_view line, const std::string& path,
                      TargetValues& values);

// Ends the process when values name an unknown sysroot mode.
void check_sysroot_mode(const TargetValues& values, const std::string& path);

// A selected target.
struct Target {
  std::string name;                 // canonical_target_name of the name asked for
  std::optional<std::string> file;  // the target file read, if any
  TargetValues given;               // what the file gives
};

// The target name asks for: the file found for its canonical name, read;
// without a file, a triplet with nothing given. Nothing when the name is no
// target name, or is not a triplet and no file describes it.
std::optional<Target> find_target(std::string_view name, const std::vector<std::string>& dirs);

// The built-in default of a setting for the target named name, given the
// sysroot already decided (absent: none); absent for the sysroot itself.
std::optional<std::string> target_default(TargetSetting setting, const std::string& name,
                                          const std::optional<std::string>& sysroot);

// Where a decided value came from.
enum class SettingSource { environment, target_file, built_in };

// Every setting of a target decided by the precedence table.
struct TargetConfig {
  TargetValues value;         // what the run uses
  TargetValues target_value;  // the file's, else the default
  std::array<SettingSource, kTargetSettingCount> source{};
};

// The environment as a lookup: the value of a variable, absent when unset.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The process's environment.
std::optional<std::string> process_env(const char* variable);

// Decides every setting of target; env stands for the environment.
TargetConfig resolve_target(const Target& target, const EnvLookup& env = process_env);
