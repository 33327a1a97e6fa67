// The part of start-up both programs share: what the environment says about
// the debug trace, the search directories, the sysroot, the built-in global
// variables and the uninstalled preference. Read once per run, before any
// package is scanned or loaded.
#pragma once

// Reads QUARNIX_DEBUG_SPEW (trace and error printing on), the search
// directories (QUARNIX_PATH, then QUARNIX_LIBDIR or the built-in path), the
// sysroot QUARNIX_SYSROOT_DIR with the globals qx_sysrootdir and
// qx_top_builddir (QUARNIX_TOP_BUILD_DIR), QUARNIX_DISABLE_UNINSTALLED and
// the sysroot mode QUARNIX_SYSROOT_MODE. With a target selected, the target
// stands in for the built-in settings (active_target.h).
void read_environment();

// read_environment in its three steps, in its order: QUARNIX_DEBUG_SPEW;
// the search directories; the sysroot, the globals and the rest. A program
// may read the search directories later, when it knows it needs them.
void read_debug_environment();
void read_search_path_environment();
void read_settings_environment();
