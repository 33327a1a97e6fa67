// quarnix: tells build scripts how to compile and link against installed
// libraries.
#include <cstdlib>

#include "cli.h"
#include "diagnostics.h"
#include "output.h"
#include "query.h"

int main(int argc, char** argv) {
  end_on_out_of_memory("quarnix");
  occupy_closed_standard_descriptors();
  wait_on_nonblocking_standard_output();
  close_standard_output_at_exit();
  StartUp start = start_up(argc, argv);
  int status = start.exit_status ? *start.exit_status : run_query(start.package_args);
  // A result that did not reach standard output is a failure.
  if (!close_standard_output()) return EXIT_FAILURE;
  return status;
}
