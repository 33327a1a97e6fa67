// Where the linker looks for a -l library: the -L directories and the
// linker's default directories, as the system compiler reports them; and
// the search of a package's -L directories and those of everything it
// requires, whose answers are kept for the whole run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "directory_listings.h"
#include "package.h"

// The directories of the "libraries: =" line of `cc -print-search-dirs`
// output; nothing when there is no such line.
std::optional<std::vector<std::string>> parse_search_dirs(std::string_view output);

// The file names a -l argument stands for: "libNAME.so" and "libNAME.a",
// or for ":FILE" the file itself.
std::vector<std::string> library_file_names(std::string_view name);

// Whether one of the file names of a -l argument is a file in one of dirs,
// each asked of the file system: the plain form of LibrarySearch::finds.
bool library_in_dirs(std::string_view name, const std::vector<std::string>& dirs);

// The linker's default directories, asked of `${CC:-cc} -print-search-dirs`
// once, when first wanted.
class LinkerDirs {
 public:
  // Nothing when the compiler cannot be run, fails, or names no directories.
  const std::optional<std::vector<std::string>>& get();

 private:
  bool asked_ = false;
  std::optional<std::vector<std::string>> dirs_;
};

// Whether the linker finds -l libraries for packages. What the run learns
// is kept: each directory's listing (DirectoryListings), the -L directories
// of each package, and for each library the packages known to reach a
// directory that holds it and those known not to. So a library asked for
// again, by the same package or by another whose requirements lead to the
// same packages, costs no new walk, and checking every package of a chain
// costs as much as the chain, not its square. A library that no directory
// listed holds is not found without a walk.
class LibrarySearch {
 public:
  // The -L directories a package itself gives the linker.
  using OwnLinkDirs = std::vector<std::string> (*)(const Package&);

  explicit LibrarySearch(OwnLinkDirs own_link_dirs) : own_link_dirs_(own_link_dirs) {}

  // Whether the compiler says where the linker looks; else nothing is
  // searched.
  bool knows_default_dirs();

  // Whether one of the file names of the -l argument name is a regular
  // file in the linker's default directories, or in a -L directory of
  // package or of a package it requires (private requirements included).
  // Requires knows_default_dirs(). The requirement lists of the packages
  // asked about must stay as they are until forget_packages.
  bool finds(Package& package, const std::string& name);

  // Forgets what it knows of packages, before they are freed
  // (forget_loaded_packages); what directories hold is kept.
  void forget_packages();

 private:
  struct Known {
    std::vector<std::string> files;  // library_file_names
    bool in_default_dirs = false;
    std::unordered_set<const Package*> reaching;
    std::unordered_set<const Package*> not_reaching;
  };

  using Directories = std::vector<DirectoryListings::Directory*>;

  const Directories& dirs_of(const Package& package);
  bool holds(const Directories& dirs, const std::vector<std::string>& files);
  void list_closure(Package& package);
  bool search_closure(Package& package, Known& known);

  OwnLinkDirs own_link_dirs_;
  LinkerDirs linker_dirs_;
  DirectoryListings listings_;
  Directories default_dirs_;
  std::unordered_map<const Package*, Directories> own_dirs_;  // without repeats
  std::unordered_set<const Package*> listed_;     // every -L directory of its closure is listed
  std::unordered_map<std::string, Known> known_;  // by -l argument
};
