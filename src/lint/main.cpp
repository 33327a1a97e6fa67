// quarnix-lint: checks package files for everything that makes quarnix fail
// on them and for mistakes that still parse.
#include "run.h"

int main(int argc, char** argv) { return run_lint(argc, argv); }
