/*
 * Answers whether a -l library can be found, first in the compiler's default directories and then
 * in the -L directories of a package and its requirements. LinkerDirs runs the compiler and parses
 * its output once; LibrarySearch turns the paths into directory listings and keeps its answers per
 * library name. knows_default_dirs must be called before finds, and forget_packages before
 * packages are freed, since the stored answers are keyed by package address.
 */
#include "libraries.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "platform.h"

namespace {

// What the compiler prints, or nothing when it cannot be run or fails.
std::optional<std::string> compiler_search_dirs_output() {
  // Runs through the shell, which puts in cc when CC is unset or empty and lets CC carry arguments
  // of its own.
  FILE* pipe = popen("${CC:-cc} -print-search-dirs 2>/dev/null", "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  // Output of a compiler that failed or was killed by a signal is thrown away, even if some of it
  // was read.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace

std::optional<std::vector<std::string>> parse_search_dirs(std::string_view output) {
  constexpr std::string_view label = "libraries: =";
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    // The first line with the label decides. "libraries: =/usr/lib:/lib" gives /usr/lib and /lib;
    // a label with nothing after it gives an empty list, which is not the same as no answer.
    if (line.starts_with(label)) {
      std::vector<std::string> dirs;
      for (std::string& dir : split_fields(std::string(line.substr(label.size())), ":")) {
        if (!dir.empty()) dirs.push_back(std::move(dir));
      }
      return dirs;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::vector<std::string> library_file_names(std::string_view name) {
  // ":libz.so.1" gives just "libz.so.1", while "z" gives "libz.so" and "libz.a".
  if (name.starts_with(':')) return {std::string(name.substr(1))};
  std::string stem = "lib" + std::string(name);
  return {stem + ".so", stem + ".a"};
}

bool library_in_dirs(std::string_view name, const std::vector<std::string>& dirs) {
  std::vector<std::string> files = library_file_names(name);
  for (const std::string& dir : dirs) {
    for (const std::string& file : files) {
      std::error_code ignored;
      // Symbolic links are followed, so a libz.so that links to an existing regular file counts
      // and a dangling link does not.
      if (std::filesystem::is_regular_file(std::filesystem::path(dir) / file, ignored)) return true;
    }
  }
  return false;
}

const std::optional<std::vector<std::string>>& LinkerDirs::get() {
  if (!asked_) {
    // Set before the compiler runs, so that a failure is remembered too and the compiler is not
    // started again for each package.
    asked_ = true;
    if (std::optional<std::string> output = compiler_search_dirs_output()) {
      dirs_ = parse_search_dirs(*output);
    }
  }
  return dirs_;
}

bool LibrarySearch::knows_default_dirs() {
  const std::optional<std::vector<std::string>>& dirs = linker_dirs_.get();
  if (dirs && default_dirs_.empty()) {
    for (const std::string& dir : *dirs) default_dirs_.push_back(&listings_.directory(dir));
  }
  return dirs.has_value();
}

const LibrarySearch::Directories& LibrarySearch::dirs_of(const Package& package) {
  // An empty entry is made first and filled only when it is new. The returned reference stays good
  // while other packages are added, because an unordered_map does not move its elements.
  auto [found, added] = own_dirs_.try_emplace(&package);
  if (added) {
    std::unordered_set<DirectoryListings::Directory*> seen;
    for (const std::string& dir : own_link_dirs_(package)) {
      DirectoryListings::Directory* listed = &listings_.directory(dir);
      if (seen.insert(listed).second) found->second.push_back(listed);
    }
  }
  return found->second;
}

bool LibrarySearch::holds(const Directories& dirs, const std::vector<std::string>& files) {
  for (DirectoryListings::Directory* dir : dirs) {
    for (const std::string& file : files) {
      if (listings_.holds_regular_file(*dir, file)) return true;
    }
  }
  return false;
}

// Lists the -L directories of every package of the closure not listed
// before. Walked once in the whole run for each package: a package met
// again was walked with everything it requires.
void LibrarySearch::list_closure(Package& package) {
  std::vector<Package*> pending{&package};
  while (!pending.empty()) {
    Package* member = pending.back();
    pending.pop_back();
    // Marking a package before its requirements are pushed makes the walk end when packages
    // require each other in a circle.
    if (!listed_.insert(member).second) continue;
    dirs_of(*member);
    pending.insert(pending.end(), member->requires_private.begin(), member->requires_private.end());
  }
}
// A depth-first walk with an explicit stack that stops at the first package
// whose directories hold the library (or that is known to reach one): every
// package on the chain to it reaches it. A walk that finds none has seen
// everything its packages require, none of which reaches one.
bool LibrarySearch::search_closure(Package& package, Known& known) {
  auto reaches = [&](Package* member) {
    return known.reaching.contains(member) || holds(dirs_of(*member), known.files);
  };
  struct Frame {
    Package* member;
    std::size_t next;  // the next requirement to enter
  };
  std::vector<Frame> chain;
  std::unordered_set<const Package*> entered;
  auto enter = [&](Package* member) {
    // False means only that the search is not over: the package was ruled out earlier, was already
    // entered, or does not hold the library itself.
    if (known.not_reaching.contains(member) || !entered.insert(member).second) return false;
    chain.push_back({member, 0});
    if (!reaches(member)) return false;
    // If A requires B and C, and only C holds the library, the chain is A, C by then, and both are
    // recorded. B has left the chain and gets no entry: it may require A in turn and so reach the
    // library after all.
    for (const Frame& frame : chain) known.reaching.insert(frame.member);
    return true;
  };
  if (enter(&package)) return true;
  while (!chain.empty()) {
    Frame& top = chain.back();
    if (top.next == top.member->requires_private.size()) {
      chain.pop_back();
    } else if (enter(top.member->requires_private[top.next++])) {
      return true;
    }
  }
  known.not_reaching.insert(entered.begin(), entered.end());
  return false;
}

bool LibrarySearch::finds(Package& package, const std::string& name) {
  auto [found, added] = known_.try_emplace(name);
  Known& known = found->second;
  if (added) {
    known.files = library_file_names(name);
    // Worked out once per name, so default_dirs_ has to be filled before the first finds;
    // otherwise false would be kept for that name.
    known.in_default_dirs = holds(default_dirs_, known.files);
  }
  if (known.in_default_dirs || known.reaching.contains(&package)) return true;
  if (known.not_reaching.contains(&package)) return false;
  // may_hold can speak only for directories already listed, so the whole closure is listed before
  // it is asked.
  list_closure(package);
  bool anywhere = false;
  for (const std::string& file : known.files) anywhere = anywhere || listings_.may_hold(file);
  // A yes from may_hold can come from the directories of an unrelated package, so the closure
  // still has to be searched.
  if (anywhere) return search_closure(package, known);
  known.not_reaching.insert(&package);
  return false;
}

// All three tables are keyed by package address or hold such addresses. A new package placed at a
// freed address would otherwise inherit the old one's answers.
void LibrarySearch::forget_packages() {
  own_dirs_.clear();
  listed_.clear();
  known_.clear();
}
