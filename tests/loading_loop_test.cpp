// Package files that lead back to themselves by file name. A request for a
// file name is normally read from the file again; when that file is being
// loaded further up the same chain (the same device and inode, however the
// name is spelled), the request gets the package being loaded instead, with
// the key its load gave it and its lists as they stand, just as a
// requirement leading back to a package requested by name finds it in the
// cache. Before, such files were read again and again until the stack ran
// out.
//
// The runs start in {D}/srv; "{D}" stands for the scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

using Args = std::vector<std::string>;

std::string in_dir(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("{D}"); at != std::string::npos; at = text.find("{D}", at)) {
    text.replace(at, 3, dir);
    at += dir.size();
  }
  return text;
}

// The trace from the registration of the virtual package on.
std::string trace_from_virtual(const std::string& err) {
  std::size_t start = err.find("Adding virtual 'quarnix' package");
  return start == std::string::npos ? err : err.substr(start);
}

class LoadingLoop : public testing::Test {
 protected:
  void SetUp() override {
    write("srv/self.qx",
          "Name: Self\nVersion: 1.0\nDescription: requires itself\n"
          "Requires: {D}/srv/self.qx\nCflags: -DSELF\nLibs: -lself\n");
    std::filesystem::create_symlink(dir_ / "srv/self.qx", dir_ / "link.qx");
    write("srv/a.qx",
          "Name: A\nVersion: 1\nDescription: about A\nRequires: {D}/srv/b.qx >= 1\nCflags: -DA\n");
    write("srv/b.qx",
          "Name: B\nVersion: 2\nDescription: about B\nRequires: {D}/srv/a.qx\nCflags: -DB\n");
    write("idx/loop.qx",
          "Name: Loop\nVersion: 3\nDescription: about Loop\nRequires: {D}/idx/loop.qx\n");
    write("srv/top.qx",
          "Name: Top\nVersion: 1\nDescription: about Top\n"
          "Requires: {D}/srv/leaf.qx, {D}/srv/leaf.qx\n");
    write("srv/leaf.qx", "Name: Leaf\nVersion: 1\nDescription: about Leaf\n");
  }

  void write(const std::string& path, const std::string& content) {
    dir_.write(path, in_dir(content, dir_.path()));
  }

  RunResult run(const Args& args, const std::string& search_path = "") {
    Args expanded;
    for (const std::string& arg : args) expanded.push_back(in_dir(arg, dir_.path()));
    return run_quarnix(expanded,
                       {"QUARNIX_PATH=" + in_dir(search_path, dir_.path()), "QUARNIX_LIBDIR="},
                       dir_ / "srv", RunOptions{0, 50, "", ""});
  }

  std::string d(const std::string& text) { return in_dir(text, dir_.path()); }

  TempDir dir_;
};

struct Case {
  Args args;
  std::string search_path;
  std::string out;
};

// The package that requires itself is its own requirement, under the key
// that the requested file name gives: the requirement is listed by that key
// (the lookup by name holds the path as written, so no version is shown).
TEST_F(LoadingLoop, EndsForEverySpellingOfTheFileName) {
  const std::vector<Case> cases = {
      {{"--print-requires", "{D}/srv/self.qx"}, "", "/self\n"},
      {{"--print-requires", "self.qx"}, "", "self\n"},
      {{"--print-requires", "./self.qx"}, "", "/self\n"},
      {{"--print-requires", "{D}/srv/../srv/self.qx"}, "", "/self\n"},
      {{"--print-requires", "{D}/link.qx"}, "", "/link\n"},
      {{"--print-provides", "{D}/link.qx"}, "", "link = 1.0\n"},
      {{"--cflags", "--libs", "{D}/srv/self.qx"}, "", "-DSELF -lself \n"},
      {{"--cflags", "--libs", "self.qx"}, "", "-DSELF -lself \n"},
      // Loaded by its package name, then required by its path: the name's key.
      {{"--print-requires", "loop"}, "{D}/idx", "loop\n"},
      {{"--modversion", "loop"}, "{D}/idx", "3\n"},
      // a (key a) requires b by path, b (key /b) requires a by path and gets a.
      {{"--print-requires", "a.qx"}, "", "/b\n"},
      {{"--cflags", "a.qx"}, "", "-DA -DB \n"},
      // Asked for again, b is read again (key /b); its a is read again too
      // (key /a), whose b is the b in progress.
      {{"--print-requires", "a.qx", "{D}/srv/b.qx"}, "", "/b\n/a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult result = run(c.args, c.search_path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

// The request that meets the file in progress leaves no line of its own,
// like a cache hit; the closure walks then skip the package that is already
// in the chain.
TEST_F(LoadingLoop, SelfRequiringFileTrace) {
  RunResult result = run({"--debug", "--cflags", "{D}/srv/self.qx"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "-DSELF \n");
  const std::string skip = "Package /self already in requires chain, skipping\n";
  EXPECT_EQ(trace_from_virtual(result.err),
            d("Adding virtual 'quarnix' package to list of known packages\n"
              "Looking for package '{D}/srv/self.qx'\n"
              "Considering '{D}/srv/self.qx' to be a filename rather than a package name\n"
              "Reading '{D}/srv/self.qx' from file '{D}/srv/self.qx'\n"
              "Parsing package file '{D}/srv/self.qx'\n"
              "  line>Name: Self\n"
              "  line>Version: 1.0\n"
              "  line>Description: requires itself\n"
              "  line>Requires: {D}/srv/self.qx\n"
              "  line>Cflags: -DSELF\n"
              "  line>Libs: -lself\n"
              "Path position of '/self' is 0\n"
              "Adding '/self' to list of known packages\n"
              "Searching for '/self' requirement '{D}/srv/self.qx'\n") +
                skip +  // the conflict check of the verification
                skip + "  pre-remove: /self\n" + " post-remove: /self\n" +
                "adding CFLAGS_OTHER string \"-DSELF \"\n" + skip + "  pre-remove: /self\n" +
                " post-remove: /self\n" + " original: /self\n" + "   sorted: /self\n" +
                "adding CFLAGS_I string \"\"\n" + "returning flags string \"-DSELF \"\n");
}

// b is verified while a is still loading: a's lists are still empty then, so
// the walk from b ends at a without meeting the chain. The walks from a meet
// a again through b.
TEST_F(LoadingLoop, PairRequiringEachOtherTrace) {
  RunResult result = run({"--debug", "--cflags", "a.qx"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "-DA -DB \n");
  const std::string skip = "Package a already in requires chain, skipping\n";
  EXPECT_EQ(trace_from_virtual(result.err),
            d("Adding virtual 'quarnix' package to list of known packages\n"
              "Looking for package 'a.qx'\n"
              "Considering 'a.qx' to be a filename rather than a package name\n"
              "Reading 'a.qx' from file 'a.qx'\n"
              "Parsing package file 'a.qx'\n"
              "  line>Name: A\n"
              "  line>Version: 1\n"
              "  line>Description: about A\n"
              "  line>Requires: {D}/srv/b.qx >= 1\n"
              "  line>Cflags: -DA\n"
              "Path position of 'a' is 0\n"
              "Adding 'a' to list of known packages\n"
              "Searching for 'a' requirement '{D}/srv/b.qx'\n"
              "Looking for package '{D}/srv/b.qx'\n"
              "Considering '{D}/srv/b.qx' to be a filename rather than a package name\n"
              "Reading '{D}/srv/b.qx' from file '{D}/srv/b.qx'\n"
              "Parsing package file '{D}/srv/b.qx'\n"
              "  line>Name: B\n"
              "  line>Version: 2\n"
              "  line>Description: about B\n"
              "  line>Requires: {D}/srv/a.qx\n"
              "  line>Cflags: -DB\n"
              "Path position of '/b' is 0\n"
              "Adding '/b' to list of known packages\n"
              "Searching for '/b' requirement '{D}/srv/a.qx'\n") +
                skip +  // the conflict check of a's verification
                skip + "  pre-remove: a /b\n" + " post-remove: a /b\n" +
                "adding CFLAGS_OTHER string \"-DA -DB \"\n" + skip + "  pre-remove: a /b\n" +
                " post-remove: a /b\n" + " original: a /b\n" + "   sorted: a /b\n" +
                "adding CFLAGS_I string \"\"\n" + "returning flags string \"-DA -DB \"\n");
}

// Outside such a loop a file name is read on every request, as before.
TEST_F(LoadingLoop, FileRequiredTwiceIsReadTwice) {
  RunResult result = run({"--debug", "--print-requires", "top.qx"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "/leaf\n/leaf\n");
  const std::string reading = d("Reading '{D}/srv/leaf.qx' from file '{D}/srv/leaf.qx'\n");
  std::size_t first = result.err.find(reading);
  ASSERT_NE(first, std::string::npos);
  std::size_t second = result.err.find(reading, first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(result.err.find(reading, second + 1), std::string::npos);
}

}  // namespace
