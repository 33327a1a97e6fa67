// The query run: after start-up, resolves the requested packages and prints
// the one result that the options ask for.
#pragma once

#include <string>
#include <vector>

class LogFile;
struct Package;

// Builds the package index, loads the requested packages and prints the
// requested output. Returns the exit status; 1 also when the request log
// could not be written (reported). Output to standard output is checked by
// whoever closes it.
int run_query(const std::string& package_args);

// Loads every package of the requested list (requirement-list syntax),
// applying the version options, logging each request to log when it is not
// null and reporting failures. Fills packages with those found whose version
// test held, in order; true when every entry passed.
bool process_package_args(const std::string& text, std::vector<Package*>& packages, LogFile* log);

// Prints one variable name of a --print-variables listing.
void print_hashtable_key(const char* key, const char* value);

// Whether the package, or one it requires (directly or further down), came
// from an uninstalled file. Each package is looked at once, so a requirement
// cycle ends the walk.
bool pkg_uninstalled(Package& package);
