/*
 * Restores process-wide state by calling the modules' own reset functions one after another.
 */
#include "process_state.h"

#include "active_target.h"
#include "arena.h"
#include "diagnostics.h"
#include "loader.h"
#include "load_failure.h"
#include "output.h"
#include "parse_buffers.h"
#include "registry.h"
#include "search_path.h"
#include "switches.h"
#include "variables.h"
#include "verify.h"

void reset_process_state() {
  reset_diagnostics_state();
  reset_load_failure_state();
  reset_switches_state();
  reset_active_target();
  reset_search_path_state();
  reset_variables_state();
  reset_loader_state();
  // This runs the destructors of packages placed in the run's arena, so the arena's memory must
  // still be intact here.
  reset_registry_state();
  reset_output_state();
  reset_verify_state();
  reset_parse_buffers();
  // Last: everything above may hold texts and lists in it.
  reset_run_arena();
}
