// The query run: after start-up, resolves the requested packages and prints
// the one result that the options ask for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output.h"
#include "package.h"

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

// The request log of QUARNIX_LOG, or null when it is not set; a log that
// cannot be opened ends the process.
std::unique_ptr<LogFile> open_log();

// Writes the log's line for one requested entry: its constraint, or
// NOT-FOUND when package is null. Nothing without a log.
void log_request(LogFile* log, const Requirement& entry, const Package* package);

// "No package 'NAME' found", with its line end.
std::string requested_not_found_message(std::string_view name);

// The report of a requested package whose version does not meet the entry's
// constraint ("Requested ..." and, with a URL, where newer versions are);
// nothing when it does.
std::optional<std::string> requested_version_message(const Requirement& entry,
                                                     const Package& package);

// Prints one variable name of a --print-variables listing.
void print_hashtable_key(const char* key, const char* value);

// Whether the package, or one it requires (directly or further down), came
// from an uninstalled file. Each package is looked at once, so a requirement
// cycle ends the walk.
bool pkg_uninstalled(Package& package);
