// The query run: after start-up, resolves the requested packages and prints
// the one result that the options ask for.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Package;

// Builds the package index, loads the requested packages and prints the
// requested output. Returns the exit status.
int run_query(const std::string& package_args);
