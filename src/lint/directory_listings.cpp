#include "directory_listings.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace {

using Entry = DirectoryListings::Directory::Entry;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool is_regular_path(const std::string& dir, const std::string& file) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(std::filesystem::path(dir) / file, ignored);
}

// A name a listing can answer for: an entry of the directory itself.
bool is_plain_name(const std::string& file) {
  return !file.empty() && file.find('/') == std::string::npos;
}

Entry entry_of_type(unsigned char type) {
  if (type == DT_REG) return Entry::regular;
  if (type == DT_LNK || type == DT_UNKNOWN) return Entry::unresolved;
  return Entry::other;
}

}  // namespace

DirectoryListings::Directory& DirectoryListings::directory(const std::string& dir) {
  auto [found, added] = directories_.try_emplace(dir);
  if (added) {
    found->second.path = &found->first;
    read_listing(found->second);
  }
  return found->second;
}

void DirectoryListings::read_listing(Directory& dir) {
  // An empty directory joined with a file name is the file name: the
  // current directory.
  const char* path = dir.path->empty() ? "." : dir.path->c_str();
  std::unique_ptr<DIR, DirCloser> handle(opendir(path));
  if (!handle) {
    // What does not exist, or is no directory, holds nothing.
    dir.readable = errno == ENOENT || errno == ENOTDIR;
    any_unreadable_ = any_unreadable_ || !dir.readable;
    return;
  }
  // Nothing in a directory that may not be searched can be looked up.
  if (access(path, X_OK) != 0) return;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(handle.get());
    if (!entry) break;
    dir.entries.emplace(entry->d_name, entry_of_type(entry->d_type));
    names_.insert(entry->d_name);
  }
  if (errno != 0) {
    dir.readable = false;
    any_unreadable_ = true;
  }
}

bool DirectoryListings::regular_file_at(const std::string& dir, const std::string& file) {
  auto [found, added] = by_path_.try_emplace((std::filesystem::path(dir) / file).string(), false);
  if (added) found->second = is_regular_path(dir, file);
  return found->second;
}

bool DirectoryListings::holds_regular_file(Directory& dir, const std::string& file) {
  if (!is_plain_name(file) || !dir.readable) return regular_file_at(*dir.path, file);
  auto entry = dir.entries.find(file);
  if (entry == dir.entries.end()) return false;
  if (entry->second == Entry::unresolved)
    entry->second = is_regular_path(*dir.path, file) ? Entry::regular : Entry::other;
  return entry->second == Entry::regular;
}

bool DirectoryListings::may_hold(const std::string& file) const {
  return !is_plain_name(file) || any_unreadable_ || names_.contains(file);
}
