/*
 * Holds at most one selected target for the process and answers each setting from it. Selection
 * finds the target by name, resolves its settings once and stores both together; later queries
 * only read them. A query tries the environment variable first, then the stored configuration, or
 * the build machine's constants when nothing is selected. Selection therefore has to come before
 * the first query, or that query gets the build machine's answer.
 */
#include "active_target.h"

#include <utility>

#include "build_config.h"
#include "diagnostics.h"
#include "early_option.h"
#include "triplet.h"

namespace {

// Empty means a run for the build machine. active_target hands out a pointer into this object, so
// a reset leaves that pointer dangling.
std::optional<ActiveTarget> selected;

// The enumerator's number is the row's index, so target_settings must keep its rows in the order
// of the enumerators.
const TargetSettingRow& row_of(TargetSetting setting) {
  return target_settings[static_cast<std::size_t>(setting)];
}

// The build machine's built-in settings.
std::optional<std::string> native_setting(TargetSetting setting) {
  switch (setting) {
    case TargetSetting::sysroot: return std::nullopt;
    case TargetSetting::search_path: return QUARNIX_DEFAULT_PATH;
    case TargetSetting::system_include_path: return QUARNIX_SYSTEM_INCLUDE_PATH;
    case TargetSetting::system_library_path: return QUARNIX_SYSTEM_LIBRARY_PATH;
    case TargetSetting::sysroot_mode: return "classic";
  }
  return std::nullopt;
}

// Error printing on while the target file is read, whatever it was.
class ErrorsPrinted {
 public:
  ErrorsPrinted() : saved_(std::exchange(want_verbose_errors, TRUE)) {}
  ~ErrorsPrinted() { want_verbose_errors = saved_; }
  ErrorsPrinted(const ErrorsPrinted&) = delete;
  ErrorsPrinted& operator=(const ErrorsPrinted&) = delete;

 private:
  gboolean saved_;
};

const char* source_name(SettingSource source) {
  switch (source) {
    case SettingSource::environment: return "the environment";
    case SettingSource::target_file: return "the target file";
    case SettingSource::built_in: return "the built-in layout";
  }
  return "";
}

}  // namespace

const ActiveTarget* active_target() { return selected ? &*selected : nullptr; }

void select_target(std::string_view name) {
  std::optional<Target> target;
  {
    // The inner scope ends the override as soon as the lookup returns, so resolving the target
    // runs under the caller's setting again.
    ErrorsPrinted printed;
    target = find_target(name, target_dirs());
  }
  if (!target) {
    // A string_view need not end in a NUL, hence the explicit length.
    fatal(FatalChannel::standard_error,
          "Unknown target '%.*s': it is no triplet, and no target file names it\n",
          static_cast<int>(name.size()), name.data());
  }
  // Resolved before the move below, which leaves the target's contents unspecified.
  TargetConfig config = resolve_target(*target);
  selected = ActiveTarget{std::move(*target), std::move(config)};
}

void select_target_from_command_line(int argc, char** argv, const GOptionEntry* entries,
                                     std::string_view tool) {
  if (std::optional<std::string> name = find_early_option(argc, argv, entries, "target")) {
    select_target(*name);
  } else if (argc > 0) {
    // Reached only without the option, so an explicit target beats the program's name; argv[0] is
    // read only when argc counts it.
    if (std::optional<std::string> name = target_of_program_name(argv[0], tool)) {
      select_target(*name);
    }
  }
}

void reset_active_target() { selected.reset(); }

std::optional<std::string> builtin_setting(TargetSetting setting) {
  // An absent value is returned as it is: a selected target never falls back on the build
  // machine's settings.
  if (selected) return at(selected->config.target_value, setting);
  return native_setting(setting);
}

std::optional<std::string> effective_setting(TargetSetting setting) {
  if (std::optional<std::string> value = process_env(row_of(setting).variable)) return value;
  return builtin_setting(setting);
}

SysrootMode effective_sysroot_mode() {
  std::string text = effective_setting(TargetSetting::sysroot_mode).value_or("classic");
  std::optional<SysrootMode> mode = parse_sysroot_mode(text);
  if (!mode) {
    fatal(FatalChannel::standard_error,
          "Unknown sysroot mode '%s' in QUARNIX_SYSROOT_MODE; it is classic or paths\n",
          text.c_str());
  }
  return *mode;
}

void spew_active_target() {
  if (!selected) return;
  if (selected->target.file) {
    debug_spew("Target '%s' from target file '%s'\n", selected->target.name.c_str(),
               selected->target.file->c_str());
  } else {
    debug_spew("Target '%s' has no target file; using the built-in layout\n",
               selected->target.name.c_str());
  }
  for (const TargetSettingRow& row : target_settings) {
    std::size_t i = static_cast<std::size_t>(row.setting);
    const std::optional<std::string>& value = selected->config.value[i];
    // Quotes appear only around a present value, so an absent one prints as a bare none and
    // differs from a value spelled 'none'.
    debug_spew("Target %.*s %s%s%s from %s\n", static_cast<int>(row.keyword.size()),
               row.keyword.data(), value ? "'" : "", value ? value->c_str() : "none",
               value ? "'" : "", source_name(selected->config.source[i]));
  }
}
