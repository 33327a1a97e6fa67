/*
 * Holds the ordered list of package directories, to which entries are only ever appended, and the
 * qx_path text.
 */
#include "search_path.h"

#include <glib.h>

#include "build_config.h"
#include "diagnostics.h"

namespace {
std::vector<std::string> dirs;
}

std::string quarnix_qx_path;

const std::vector<std::string>& search_dirs() { return dirs; }

void init_qx_path() { quarnix_qx_path = QUARNIX_DEFAULT_PATH; }

void add_search_dir(const std::string& dir) { dirs.push_back(dir); }

// The separator must not be empty. Empty fields are kept: "a::b" split at ":" adds "a", "" and
// "b".
void add_search_dirs(const std::string& path, const std::string& separator) {
  gchar** fields = g_strsplit(path.c_str(), separator.c_str(), 0);
  for (gchar** field = fields; *field != nullptr; ++field) {
    debug_spew("Adding directory '%s' from QUARNIX_PATH\n", *field);
    add_search_dir(*field);
  }
  g_strfreev(fields);
}
