// The structured query (--json): one scan and one load, with every field of
// the package files read, answer for every output at once; the answer is one
// JSON document on standard output (json_document.h).
//
// Failures do not end the load: each is kept with what it spoils (the
// shared compiler flags and --exists, the shared linker flags, or the static
// answers) and loading goes on as a run that meets no such failure would
// (load_failure.h). A run without Requires.private and Libs.private, which
// the shared linker flags come from, is replayed over the packages loaded
// (shared_link_replay.h).
#pragma once

#include <string>

// Loads the requested packages (requirement-list syntax), prints the
// document and returns the status --exists (with --static when given) would
// give. A list that names no package is reported as for --exists, with no
// document.
int run_json_query(const std::string& package_args);
