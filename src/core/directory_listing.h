// DirectoryListing: the entries of one directory, name and type, read from
// the kernel in batches of 32 KiB into one buffer that every listing of the
// process shares, without a directory stream's allocations and copies.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform.h"

class DirectoryListing {
 public:
  // Bytes that may be read at the start of a name the listing gives,
  // whatever its size (they lie in the batch).
  static constexpr std::size_t kNameSlack = 16;

  // Opens the directory; errno says why when is_open() is false.
  explicit DirectoryListing(const char* path);

  bool is_open() const { return fd_.get() >= 0; }
  int fd() const { return fd_.get(); }

  // Calls f(name, type) for every entry in the order the directory lists
  // them, "." and ".." included, as readdir gives them; type is a dirent
  // d_type. A read that fails ends the listing as its end does.
  template <typename F>
  void for_each(F&& f) {
    while (std::size_t filled = fill()) {
      for (std::size_t at = 0; at < filled;) {
        Record record = record_at(at);
        // A record without an inode is a deleted file, which a directory
        // stream passes over.
        if (record.inode != 0) f(record.name, record.type);
        at += record.size;
      }
    }
  }

 private:
  struct Record {
    std::string_view name;
    unsigned char type;
    std::size_t size;
    std::uint64_t inode;
  };
  // Reads the next batch into the buffer; its size in bytes, 0 at the end.
  std::size_t fill();
  // The record at offset at of the batch: the inode, the size, the type and
  // the NUL-terminated name at the offsets of a struct dirent64.
  static Record record_at(std::size_t at) {
    const unsigned char* record = batch_ + at;
    std::uint64_t inode;
    std::memcpy(&inode, record + offsetof(dirent64, d_ino), sizeof inode);
    std::uint16_t size;
    std::memcpy(&size, record + offsetof(dirent64, d_reclen), sizeof size);
    const char* name = reinterpret_cast<const char*>(record + offsetof(dirent64, d_name));
    return {{name, std::strlen(name)}, record[offsetof(dirent64, d_type)], size, inode};
  }

  // Listings are read one at a time, each to its end. Past the records,
  // room for a read of kNameSlack bytes at the start of the last name.
  static constexpr std::size_t kBatchSize = 32 * 1024;
  alignas(8) static inline unsigned char batch_[kBatchSize + kNameSlack];

  Descriptor fd_;
};
