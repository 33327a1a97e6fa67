// Package loading: a package name or a package file path becomes a loaded,
// verified Package together with everything it requires.
//
// A name is looked up in the cache, then as its preferred "-uninstalled"
// variant, then in the index; a name ending in ".qx" is read as a file. The
// package is cached before its requirements load, so cycles end; a missing
// requirement or a failed verification ends the process. A file name that
// names (as the same device and inode) a file whose load is in progress
// further up the chain gives the package being loaded, so that files which
// require each other by file name end too. Loading keeps the chain of loads
// in progress on an explicit stack: a chain of any length needs no deeper
// call stack.
#pragma once

#include <string>

struct Package;

// The loaded package, or null when it cannot be found (reported) or its
// file cannot be read.
Package* get_package(const std::string& name);

// The same, without the not-found report.
Package* get_package_quiet(const std::string& name);

// The key of a package requested by its file name (ending in ".qx"): from
// the last '/' (kept) up to the ending; without a '/', the name without it.
std::string package_key_for_file(const std::string& file_name);

// "Package 'NAME', required by 'KEY', not found", with its line end: the
// message that ends loading when a requirement cannot be found.
std::string requirement_not_found_message(const std::string& name, const std::string& key);

// Prints "KEY NAME - DESCRIPTION" for every indexed package that loads, the
// names in one column one position after the longest stem.
void print_package_list();
