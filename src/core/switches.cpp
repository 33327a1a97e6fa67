#include "switches.h"

bool ignore_requires = false;
bool ignore_private_libs = true;
bool ignore_requires_private = true;
bool disable_uninstalled = false;
std::optional<std::string> qxsysrootdir;
SysrootMode sysroot_mode = SysrootMode::classic;

void reset_switches_state() {
  ignore_requires = false;
  ignore_private_libs = true;
  ignore_requires_private = true;
  disable_uninstalled = false;
  qxsysrootdir.reset();
  sysroot_mode = SysrootMode::classic;
}

void enable_private_libs() { ignore_private_libs = false; }
void disable_private_libs() { ignore_private_libs = true; }
void enable_requires() { ignore_requires = false; }
void disable_requires() { ignore_requires = true; }
void enable_requires_private() { ignore_requires_private = false; }
void disable_requires_private() { ignore_requires_private = true; }
