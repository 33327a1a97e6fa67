// The directory listing against readdir: the same names with the same types
// in the same order, over batches of the kernel's records, and the errno of
// a directory that does not open.
#include "directory_listing.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"

namespace {

using Listed = std::vector<std::pair<std::string, unsigned char>>;

Listed read_with_readdir(const std::string& path) {
  Listed listed;
  DIR* dir = opendir(path.c_str());
  if (!dir) return listed;
  while (const dirent* entry = readdir(dir)) listed.emplace_back(entry->d_name, entry->d_type);
  closedir(dir);
  return listed;
}

Listed read_with_listing(const std::string& path) {
  Listed listed;
  DirectoryListing listing(path.c_str());
  EXPECT_TRUE(listing.is_open()) << path;
  listing.for_each([&](std::string_view name, unsigned char type) {
    listed.emplace_back(std::string(name), type);
  });
  return listed;
}

TEST(DirectoryListing, ListsWhatReaddirListsInItsOrder) {
  TempDir scratch;
  scratch.write("small/a.qx", "");
  scratch.mkdir("small/sub.qx");
  ASSERT_EQ(symlink("a.qx", (scratch / "small/link.qx").c_str()), 0);
  // Names of every length up to the longest, well past one batch of records.
  for (int i = 0; i < 1500; ++i) {
    std::string name = std::to_string(i) + std::string(i % 240, 'n') + ".qx";
    scratch.write("large/" + name, "");
  }
  for (const char* dir : {"small", "large"}) {
    SCOPED_TRACE(dir);
    Listed expected = read_with_readdir(scratch / dir);
    EXPECT_EQ(read_with_listing(scratch / dir), expected);
  }
  EXPECT_EQ(read_with_listing(scratch / "large").size(), 1502u);
}

TEST(DirectoryListing, ADirectoryThatDoesNotOpenSaysWhy) {
  TempDir scratch;
  scratch.write("file.qx", "");
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& c : {Case{scratch / "missing", ENOENT}, Case{scratch / "file.qx", ENOTDIR},
                        Case{"", ENOENT}}) {
    SCOPED_TRACE(c.path);
    errno = 0;
    DirectoryListing listing(c.path.c_str());
    EXPECT_FALSE(listing.is_open());
    EXPECT_EQ(errno, c.error);
  }
}

}  // namespace
