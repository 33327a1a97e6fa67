// quarnix: tells build scripts how to compile and link against installed
// libraries.
#include "cli.h"
#include "query.h"

int main(int argc, char** argv) {
  StartUp start = start_up(argc, argv);
  if (start.exit_status) return *start.exit_status;
  return run_query(start.package_args);
}
