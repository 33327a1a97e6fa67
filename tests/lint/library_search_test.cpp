// The library search against asking the file system each time: what a
// directory listing says about every kind of entry and file name, and on
// seeded random package graphs (cycles included) over random directory
// trees, LibrarySearch::finds against library_in_dirs over the -L
// directories of the closure and the linker's default ones, the same
// questions asked again and in other orders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "closure.h"
#include "directory_listings.h"
#include "fixtures.h"
#include "libraries.h"
#include "numbered.h"
#include "package.h"
#include "texts.h"

namespace {

namespace fs = std::filesystem;

// Every kind of entry a -L directory can hold, and directories that are
// none.
void write_entries(const TempDir& dir) {
  dir.write_tree({{"d/libfile.so", ""},
                  {"d/libtodir.so", "{D}/d/sub", true},
                  {"d/libtofile.a", "{D}/d/libfile.so", true},
                  {"d/libdangling.so", "{D}/nowhere", true},
                  {"d/libdir.so/", ""},
                  {"d/sub/libnested.so", ""},
                  {"plain", ""},
                  {"linked", "{D}/d", true}});
  mkfifo((dir / "d/libfifo.so").c_str(), 0600);
}

TEST(DirectoryListings, AnswerAsTheFileSystemDoes) {
  TempDir dir;
  write_entries(dir);
  const std::vector<std::string> dirs = {
      dir / "d",     dir / "d/", dir / "d/.", dir / "linked", dir / "d/sub/..", dir / "missing",
      dir / "plain", "",         "d"};
  const std::vector<std::string> files = {"libfile.so",
                                          "libtodir.so",
                                          "libtofile.a",
                                          "libdangling.so",
                                          "libdir.so",
                                          "libfifo.so",
                                          "sub/libnested.so",
                                          "libnested.so",
                                          ".",
                                          "..",
                                          "",
                                          dir / "d/libfile.so",
                                          "libnone.so"};
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path());  // "" and "d" are relative
  DirectoryListings listings;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : dirs) {
      for (const std::string& file : files) {
        std::error_code ignored;
        bool expected = fs::is_regular_file(fs::path(name) / file, ignored);
        EXPECT_EQ(listings.holds_regular_file(listings.directory(name), file), expected)
            << "'" << name << "' and '" << file << "'";
      }
    }
  }
  EXPECT_FALSE(listings.may_hold("libnone.so"));
  EXPECT_TRUE(listings.may_hold("libdangling.so"));
  EXPECT_TRUE(listings.may_hold("sub/libnone.so"));
  fs::current_path(cwd);
}

// A directory that may be searched but not read is asked file by file; one
// that may be read but not searched holds nothing that can be looked up.
// Root may do both in any case.
TEST(DirectoryListings, DirectoriesWithoutReadOrSearchPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir dir;
  dir.write("unreadable/libu.so", "");
  dir.write("unsearchable/libs.so", "");
  fs::permissions(dir / "unreadable", fs::perms::owner_write | fs::perms::owner_exec);
  fs::permissions(dir / "unsearchable", fs::perms::owner_read | fs::perms::owner_write);
  DirectoryListings listings;
  EXPECT_TRUE(listings.holds_regular_file(listings.directory(dir / "unreadable"), "libu.so"));
  EXPECT_FALSE(listings.holds_regular_file(listings.directory(dir / "unsearchable"), "libs.so"));
  EXPECT_TRUE(listings.may_hold("libnone.so"));  // the unreadable one may hold anything
  fs::permissions(dir / "unreadable", fs::perms::owner_all);
  fs::permissions(dir / "unsearchable", fs::perms::owner_all);
}

// The -L directories of a test package: the text of its -L flags.
std::vector<std::string> flag_dirs(const Package& package) {
  std::vector<std::string> dirs;
  for (const Flag& flag : package.libs) {
    if (flag.kind == LIBS_L) dirs.push_back(std::string(flag.text.view().substr(2)));
  }
  return dirs;
}

const std::vector<std::string> library_names = {"a", "b", "c", "d", ":liba.so.1", ":sub/libb.so"};

// Directories L0 ... L5 with some of the libraries (files, links, a
// directory in the way), some missing; the compiler reports D0 and D1.
void write_random_tree(const TempDir& dir, std::mt19937& random) {
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  for (const char* prefix : {"L", "D"}) {
    for (int k = 0; k < (prefix[0] == 'L' ? 6 : 2); ++k) {
      std::string sub = numbered(prefix, k) + "/";
      if (chance(15)) continue;
      dir.mkdir(sub + "sub");
      for (const char* stem : {"a", "b", "c", "d"}) {
        std::string file = sub + "lib" + stem + (chance(50) ? ".so" : ".a");
        if (chance(25))
          dir.write(file, "");
        else if (chance(10))
          dir.mkdir(file);
        else if (chance(10))
          dir.write_tree({{file, "{D}/" + sub + "sub", true}});
      }
      if (chance(30)) dir.write(sub + "liba.so.1", "");
      if (chance(30)) dir.write(sub + "sub/libb.so", "");
    }
  }
  std::string cc = dir.write(
      "cc", "#!/bin/sh\necho 'libraries: =" + dir.path() + "/D0:" + dir.path() + "/D1'\n");
  fs::permissions(cc, fs::perms::owner_all);
}

// Packages with random -L directories, each requiring a few others.
std::vector<std::unique_ptr<Package>> random_graph(const TempDir& dir, std::mt19937& random) {
  std::vector<std::unique_ptr<Package>> packages;
  int count = 2 + static_cast<int>(random() % 12);
  for (int i = 0; i < count; ++i) {
    auto package = std::make_unique<Package>();
    package->key = numbered("p", i);
    for (int k = static_cast<int>(random() % 3); k > 0; --k)
      package->libs.push_back({LIBS_L, "-L" + dir / numbered("L", random() % 6)});
    packages.push_back(std::move(package));
  }
  for (auto& package : packages) {
    for (int k = static_cast<int>(random() % 3); k > 0; --k)
      package->requires_private.push_back(packages[random() % packages.size()].get());
  }
  return packages;
}

bool found_plainly(Package& package, const std::string& name,
                   const std::vector<std::string>& defaults) {
  std::vector<std::string> dirs;
  for (const Package* member : closure_each_package_once(package, true)) {
    for (const std::string& dir : flag_dirs(*member)) dirs.push_back(dir);
  }
  dirs.insert(dirs.end(), defaults.begin(), defaults.end());
  return library_in_dirs(name, dirs);
}

TEST(LibrarySearch, FindsWhatAskingEachTimeFinds) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    TempDir dir;
    write_random_tree(dir, random);
    setenv("CC", (dir / "cc").c_str(), 1);
    std::vector<std::unique_ptr<Package>> packages = random_graph(dir, random);
    const std::vector<std::string> defaults = {dir / "D0", dir / "D1"};
    LibrarySearch search(flag_dirs);
    ASSERT_TRUE(search.knows_default_dirs());
    for (int question = 0; question < 60; ++question) {
      Package& package = *packages[random() % packages.size()];
      const std::string& name = library_names[random() % library_names.size()];
      EXPECT_EQ(search.finds(package, name), found_plainly(package, name, defaults))
          << package.key << " -l" << name;
      if (question == 30) search.forget_packages();
    }
  }
  unsetenv("CC");
}

}  // namespace
