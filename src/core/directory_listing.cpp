#include "directory_listing.h"

#include <fcntl.h>

// The flags a directory stream opens with.
DirectoryListing::DirectoryListing(const char* path)
    : fd_(open(path, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC)) {}

std::size_t DirectoryListing::fill() {
  ssize_t filled = getdents64(fd_.get(), batch_, kBatchSize);
  return filled > 0 ? static_cast<std::size_t>(filled) : 0;
}
