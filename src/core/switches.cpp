/*
 * Holds the one global switch set and its setters; each writes a single loading flag, so their
 * order matters only against reset_switches_state, which also clears the sysroot and the other
 * members outside loading.
 */
#include "switches.h"

Switches switches;

void reset_switches_state() { switches = {}; }

void enable_private_libs() { switches.loading.ignore_private_libs = false; }
void disable_private_libs() { switches.loading.ignore_private_libs = true; }
void enable_requires() { switches.loading.ignore_requires = false; }
void disable_requires() { switches.loading.ignore_requires = true; }
void enable_requires_private() { switches.loading.ignore_requires_private = false; }
void disable_requires_private() { switches.loading.ignore_requires_private = true; }
void drop_variables_after_reading() { switches.loading.drop_variables = true; }
void drop_flags_after_checking() { switches.loading.drop_flags = true; }
