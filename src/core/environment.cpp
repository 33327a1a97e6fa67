/*
 * Turns environment variables into the switches, search directories and global variables of the
 * run, the trace switch first so that the later steps can already write trace lines.
 */
#include "environment.h"

#include <cstdlib>

#include "active_target.h"
#include "diagnostics.h"
#include "platform.h"
#include "search_path.h"
#include "switches.h"
#include "variables.h"

void read_environment() {
  read_debug_environment();
  read_search_path_environment();
  read_settings_environment();
}

void read_debug_environment() {
  if (env_is_set("QUARNIX_DEBUG_SPEW")) {
    // Set before the debug_spew call below, which tests this switch and would otherwise print
    // nothing.
    want_debug_spew = TRUE;
    want_verbose_errors = TRUE;
    debug_spew("QUARNIX_DEBUG_SPEW variable enabling debug spew\n");
  }
}

void read_search_path_environment() {
  init_qx_path();
  if (const char* path = std::getenv("QUARNIX_PATH")) add_search_dirs(path, ":");
  const char* libdir = std::getenv("QUARNIX_LIBDIR");
  // Only an unset QUARNIX_LIBDIR falls back to the built-in path; one set to an empty text still
  // replaces it.
  add_search_dirs(libdir ? libdir : quarnix_qx_path, ":");
}

void read_settings_environment() {
  // Without a target, QUARNIX_SYSROOT_DIR alone.
  switches.qxsysrootdir = effective_setting(TargetSetting::sysroot);
  // Without a sysroot the switch stays without a value, while the global reads "/".
  define_global_variable("qx_sysrootdir", switches.qxsysrootdir.value_or("/"));
  const char* top_builddir = std::getenv("QUARNIX_TOP_BUILD_DIR");
  define_global_variable("qx_top_builddir", top_builddir ? top_builddir : "$(top_builddir)");

  if (env_is_set("QUARNIX_DISABLE_UNINSTALLED")) {
    debug_spew("disabling auto-preference for uninstalled packages\n");
    switches.disable_uninstalled = true;
  }
  switches.sysroot_mode = effective_sysroot_mode();
}
