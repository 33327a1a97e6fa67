// The core's process-wide state at once, for harnesses (tests, fuzz targets,
// the package-file checker) that run the start-up and queries more than once
// in one process. The tool itself starts once and never resets; each program
// adds its own state to this in one call of its own.
#pragma once

// Puts every piece of the core's process-wide state back to its start value:
// the loading switches, the selected target, the diagnostics channels and
// fatal handler, the search directories, the global variables, the index
// and the cache of loaded packages, the system directories verification
// read from the environment, a remembered failure of standard output, and
// the package file reader's buffers.
void reset_process_state();
