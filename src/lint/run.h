// A quarnix-lint run: which files the arguments name, checking each one in
// a fresh process state, and the report with its exit status.
#pragma once

#include <vector>

#include "findings.h"
#include "options.h"

// Every finding of the selected checks for the files the options name,
// sorted by file and line.
std::vector<Finding> lint_packages(const LintOptions& options);

// 1 when a finding is an error (or, with --werror, a warning), else 0.
int lint_exit_status(const std::vector<Finding>& findings, bool werror);

// The whole program: parses the command line, checks, writes the report on
// standard output; returns the exit status (2 for a bad command line).
int run_lint(int argc, char** argv);
