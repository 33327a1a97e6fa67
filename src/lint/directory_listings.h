// Which regular files directories hold, each directory's listing read once
// for the whole run: the library check asks about the same -L directories
// for every package whose requirements lead to them, and about the same
// libraries again and again.
//
// A listing gives each entry's type, so a regular file costs no system
// call; a symbolic link, or an entry the listing gives no type for, is
// followed once, when first asked about. A directory that does not exist
// holds nothing, and one that cannot be read is asked file by file, as are
// file names with a '/': the answers are those of
// std::filesystem::is_regular_file on the joined path.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

class DirectoryListings {
 public:
  // One directory, as named, with its listing.
  struct Directory {
    enum class Entry : std::uint8_t { regular, other, unresolved };
    const std::string* path = nullptr;  // the name it was asked for by
    bool readable = true;               // else every file is asked for on its own
    std::unordered_map<std::string, Entry> entries;
  };

  // The directory named dir, its listing read when it is first asked for.
  // It stays where it is for the whole run.
  Directory& directory(const std::string& dir);

  // Whether dir / file is a regular file, symbolic links followed.
  bool holds_regular_file(Directory& dir, const std::string& file);

  // False only when no directory listed so far has an entry named file and
  // each of them could be read: then none of them holds it.
  bool may_hold(const std::string& file) const;

 private:
  void read_listing(Directory& dir);
  bool regular_file_at(const std::string& dir, const std::string& file);

  std::unordered_map<std::string, Directory> directories_;
  std::unordered_set<std::string> names_;  // of the entries of every listing
  bool any_unreadable_ = false;
  std::unordered_map<std::string, bool> by_path_;  // answers not read off a listing
};
