/*
 * Turns a target name into the settings of a run, in two steps. find_target brings the name to its
 * canonical form, looks for a file of that name and reads it line by line, variables going into a
 * temporary package and known fields into TargetValues. resolve_target then walks target_settings
 * and layers the environment over the file's values and the built-in defaults. The same table
 * drives both steps: its keywords pick out fields and its variables name the overrides. Errors
 * inside a target file end the process, while a name that leads nowhere only yields an empty
 * optional.
 */
#include "target.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "build_config.h"
#include "diagnostics.h"
#include "line_reader.h"
#include "package.h"
#include "package_file.h"
#include "platform.h"
#include "substitution.h"
#include "triplet.h"

// The sysroot row has to stay ahead of the search path row: resolve_target goes through the rows
// in this order and builds the default search path from the sysroot it has already decided.
const std::array<TargetSettingRow, kTargetSettingCount> target_settings = {{
    {TargetSetting::sysroot, "Sysroot", "QUARNIX_SYSROOT_DIR"},
    {TargetSetting::search_path, "Path", "QUARNIX_LIBDIR"},
    {TargetSetting::system_include_path, "SystemIncludePath", "QUARNIX_SYSTEM_INCLUDE_PATH"},
    {TargetSetting::system_library_path, "SystemLibraryPath", "QUARNIX_SYSTEM_LIBRARY_PATH"},
    {TargetSetting::sysroot_mode, "SysrootMode", "QUARNIX_SYSROOT_MODE"},
}};

// The match is exact, case included, so "Classic" and an empty text both give nothing.
std::optional<SysrootMode> parse_sysroot_mode(std::string_view text) {
  if (text == "classic") return SysrootMode::classic;
  if (text == "paths") return SysrootMode::paths;
  return std::nullopt;
}

const TargetSettingRow* find_target_field(std::string_view keyword) {
  for (const TargetSettingRow& row : target_settings) {
    if (row.keyword == keyword) return &row;
  }
  return nullptr;
}

std::vector<std::string> target_dirs() {
  std::vector<std::string> dirs;
  if (const char* path = std::getenv("QUARNIX_TARGET_PATH")) {
    for (std::string& dir : split_fields(path, ":")) {
      // An empty field would become "/NAME.target", a lookup in the root directory.
      if (!dir.empty()) dirs.push_back(std::move(dir));
    }
  }
  for (std::string& dir : split_fields(QUARNIX_TARGET_DIRS, ":")) dirs.push_back(std::move(dir));
  return dirs;
}

std::optional<std::string> find_target_file(const std::string& name,
                                            const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    std::string path = dir + "/" + name + ".target";
    debug_spew("Looking for target file '%s'\n", path.c_str());
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return path;
  }
  return std::nullopt;
}

namespace {

void read_target_field(const Package& holder, const LineParts& parts, const std::string& path,
                       TargetValues& values) {
  const TargetSettingRow* row = find_target_field(parts.keyword);
  if (!row) {
    debug_spew("Unknown keyword '%.*s' in '%s'\n", static_cast<int>(parts.keyword.size()),
               parts.keyword.data(), path.c_str());
    return;
  }
  std::optional<std::string>& value = at(values, row->setting);
  // A repeat is fatal even when both lines say the same, and it is found before the second value
  // is substituted.
  if (value) {
    fatal(FatalKind::repeated_field, FatalChannel::verbose_error,
          "%.*s field occurs twice in '%s'\n", static_cast<int>(row->keyword.size()),
          row->keyword.data(), path.c_str());
  }
  value = trim_and_sub(holder, parts.value, path);
}

}  // namespace

void read_target_line(Package& holder, std::string_view line, const std::string& path,
                      TargetValues& values) {
  LineParts parts = split_line(line);
  if (parts.kind == LineKind::variable) {
    // Default switches are passed instead of the global ones, so a run that drops variables after
    // reading still keeps those of a target file, which its later lines may refer to.
    parse_line(holder, line, path, ParseSwitches{});
    return;
  }
  debug_spew("  line>%.*s\n", static_cast<int>(line.size()), line.data());
  if (parts.kind == LineKind::field) read_target_field(holder, parts, path, values);
}

void check_sysroot_mode(const TargetValues& values, const std::string& path) {
  const std::optional<std::string>& mode = at(values, TargetSetting::sysroot_mode);
  // An absent field passes, since the default fills it in later; a field that is present but empty
  // does not.
  if (mode && !parse_sysroot_mode(*mode)) {
    fatal(FatalChannel::verbose_error,
          "Unknown sysroot mode '%s' in '%s'; it is classic or paths\n", mode->c_str(),
          path.c_str());
  }
}

TargetValues read_target_file(const std::string& path) {
  OpenPackageFile file = open_package_file(path);
  if (!file.descriptor) {
    fatal(FatalChannel::verbose_error, "Failed to open '%s': %s\n", path.c_str(),
          g_strerror(errno));
  }
  debug_spew("Reading target file '%s'\n", path.c_str());
  // The file's variables live in a package of their own, so that values are
  // substituted exactly as in a package file.
  std::unique_ptr<Package> holder = new_package_for_file(path);
  TargetValues values;
  // Read within a package file's bounds, of size and of substituted text.
  ByteSource source(file.descriptor.get(), kMaxPackageFileBytes);
  FileExpansion expansion(source);
  std::string line;
  bool any_line = false;
  while (file.readable) {
    bool read = read_one_line(source, line);
    // Tested before the result of the read, so that an over-long file is reported whether or not
    // this call still delivered a line.
    if (source.over_limit()) {
      fatal(FatalKind::too_large, FatalChannel::verbose_error,
            "Target file '%s' is longer than %zu bytes\n", path.c_str(), kMaxPackageFileBytes);
    }
    if (!read) break;
    any_line = true;
    // As in a package file, a NUL byte hides the rest of the line.
    read_target_line(*holder, line.c_str(), path, values);
  }
  // With no line read every value stays absent, and resolve_target treats the target like one
  // without a file.
  if (!any_line) verbose_error("Target file '%s' appears to be empty\n", path.c_str());
  check_sysroot_mode(values, path);
  return values;
}

std::optional<Target> find_target(std::string_view name, const std::vector<std::string>& dirs) {
  std::optional<std::string> canonical = canonical_target_name(name);
  if (!canonical) return std::nullopt;
  // The search uses the canonical name: asking for "aarch64-unknown-linux-gnu" looks for
  // "aarch64-linux-gnu.target", and a file under the longer spelling is not found.
  Target target{*canonical, find_target_file(*canonical, dirs), {}};
  if (target.file) {
    target.given = read_target_file(*target.file);
  } else if (!is_triplet(*canonical)) {
    return std::nullopt;
  }
  return target;
}

namespace {

std::string join_dirs(const std::vector<std::string>& dirs) {
  std::string joined;
  for (const std::string& dir : dirs) {
    if (!joined.empty()) joined += ':';
    joined += dir;
  }
  return joined;
}

// The sysroot as a prefix of absolute paths: "/" and "" add nothing.
std::string sysroot_prefix(const std::optional<std::string>& sysroot) {
  std::string prefix = sysroot.value_or("");
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return prefix;
}

}  // namespace

// For "aarch64-linux-gnu" with sysroot "/srv/arm/", the search path begins
// "/srv/arm/usr/local/lib/aarch64-linux-gnu/quarnix:/srv/arm/usr/local/share/quarnix" and goes on
// with the same pair under "/srv/arm/usr". The system include and library lists do not take the
// sysroot.
std::optional<std::string> target_default(TargetSetting setting, const std::string& name,
                                          const std::optional<std::string>& sysroot) {
  switch (setting) {
    case TargetSetting::sysroot: return std::nullopt;
    case TargetSetting::search_path: {
      std::string root = sysroot_prefix(sysroot);
      std::vector<std::string> dirs;
      for (const char* prefix : {"/usr/local", "/usr"}) {
        dirs.push_back(root + prefix + "/lib/" + name + "/quarnix");
        dirs.push_back(root + prefix + "/share/quarnix");
      }
      return join_dirs(dirs);
    }
    case TargetSetting::system_include_path:
      return join_dirs({"/usr/include", "/usr/include/" + name});
    case TargetSetting::system_library_path:
      return join_dirs({"/usr/lib", "/lib", "/usr/lib/" + name, "/lib/" + name});
    case TargetSetting::sysroot_mode: return "classic";
  }
  return std::nullopt;
}

// A variable set to an empty text is returned as present, so it still overrides the file and the
// default.
std::optional<std::string> process_env(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value) return std::nullopt;
  return std::string(value);
}

TargetConfig resolve_target(const Target& target, const EnvLookup& env) {
  TargetConfig config;
  for (const TargetSettingRow& row : target_settings) {
    std::size_t i = static_cast<std::size_t>(row.setting);
    config.target_value[i] = at(target.given, row.setting);
    config.source[i] = SettingSource::target_file;
    if (!config.target_value[i]) {
      // The sysroot comes from value, not target_value, so one set in the environment also moves
      // the default search path. If the file says "/a" and QUARNIX_SYSROOT_DIR says "/b", the
      // default path starts with "/b/usr/local/lib".
      config.target_value[i] =
          target_default(row.setting, target.name, at(config.value, TargetSetting::sysroot));
      config.source[i] = SettingSource::built_in;
    }
    // target_value keeps the setting as it was before the override below, so both remain readable
    // afterwards. A sysroot given nowhere stays absent in both, with built_in as its source.
    config.value[i] = config.target_value[i];
    if (std::optional<std::string> overridden = env(row.variable)) {
      config.value[i] = std::move(overridden);
      config.source[i] = SettingSource::environment;
    }
  }
  return config;
}
