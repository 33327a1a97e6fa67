/*
 * Returns status 0 for every argument, without reading the package list.
 */
#include "query.h"

int run_query(const std::string&) { return 0; }
