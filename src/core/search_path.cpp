/*
 * Keeps the package directories in one process-wide list, with the default path in a separate
 * string that is not added to the list here.
 */
#include "search_path.h"

#include "active_target.h"
#include "diagnostics.h"
#include "platform.h"

namespace {
std::vector<std::string> dirs;
}

std::string quarnix_qx_path;

const std::vector<std::string>& search_dirs() { return dirs; }

void init_qx_path() { quarnix_qx_path = builtin_setting(TargetSetting::search_path).value_or(""); }

// Clears contents only, so a reference from search_dirs stays valid.
void reset_search_path_state() {
  dirs.clear();
  quarnix_qx_path.clear();
}

void add_search_dir(const std::string& dir) { dirs.push_back(dir); }

void add_search_dirs(const std::string& path, const std::string& separator) {
  for (const std::string& field : split_fields(path, separator.c_str())) {
    debug_spew("Adding directory '%s' from QUARNIX_PATH\n", field.c_str());
    add_search_dir(field);
  }
}
