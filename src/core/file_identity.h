// Which file a path names: the same file under different names (relative,
// absolute, through symbolic links) has the same device and inode. The
// loader knows files that require themselves by file name this way, and the
// checker the cycles that run through file names.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <optional>

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    return std::hash<ino_t>()(id.inode) ^ (std::hash<dev_t>()(id.device) << 1);
  }
};

// The identity of the file path names, links followed; nothing when it
// cannot be looked up.
inline std::optional<FileId> file_id(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}
