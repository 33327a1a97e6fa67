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

#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

// The trace from the registration of the virtual package on.
std::string trace_from_virtual(const std::string& err) {
  std::size_t start = err.find("Adding virtual 'quarnix' package");
  return start == std::string::npos ? err : err.substr(start);
}

class LoadingLoop : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write_tree({
        {"srv/self.qx",
         "Name: Self\nVersion: 1.0\nDescription: requires itself\n"
         "Requires: {D}/srv/self.qx\nCflags: -DSELF\nLibs: -lself\n"},
        {"link.qx", "{D}/srv/self.qx", true},
        {"srv/a.qx",
         "Name: A\nVersion: 1\nDescription: about A\nRequires: {D}/srv/b.qx >= 1\nCflags: -DA\n"},
        {"srv/b.qx",
         "Name: B\nVersion: 2\nDescription: about B\nRequires: {D}/srv/a.qx\nCflags: -DB\n"},
        {"idx/loop.qx",
         "Name: Loop\nVersion: 3\nDescription: about Loop\nRequires: {D}/idx/loop.qx\n"},
        {"srv/top.qx",
         "Name: Top\nVersion: 1\nDescription: about Top\n"
         "Requires: {D}/srv/leaf.qx, {D}/srv/leaf.qx\n"},
        {"srv/leaf.qx", "Name: Leaf\nVersion: 1\nDescription: about Leaf\n"},
        // Two stems of one file.
        {"twin/s1.qx",
         "Name: S\nVersion: 1\nDescription: one file, two names\n"
         "Requires: s2, {D}/twin/s1.qx\n"},
        {"twin/s2.qx", "s1.qx", true},
    });
  }

  RunResult run(const Args& args, const std::string& search_path = "") {
    Args expanded;
    for (const std::string& arg : args) expanded.push_back(in_dir(arg, dir_.path()));
    return run_quarnix(expanded, search_path_env(in_dir(search_path, dir_.path())), dir_ / "srv",
                       RunOptions{0, 50, "", ""});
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
      // s1 loads s2 (the same file), whose path requirement gets the nearer
      // load, s2; back in s1, only s1 is still loading.
      {{"--print-requires", "s1", "s2"}, "{D}/twin", "s2\ns1\ns2\ns2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult result = run(c.args, c.search_path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

// The trace of a file name looked up and read, with the lines of the file,
// up to the search for its one requirement.
std::string reads(const std::string& name, const std::string& key,
                  const std::vector<std::string>& lines, const std::string& requirement) {
  std::string trace = "Looking for package '" + name + "'\n" + "Considering '" + name +
                      "' to be a filename rather than a package name\n" + "Reading '" + name +
                      "' from file '" + name + "'\n" + "Parsing package file '" + name + "'\n";
  for (const std::string& line : lines) trace += "  line>" + line + "\n";
  return trace + "Path position of '" + key + "' is 0\n" + "Adding '" + key +
         "' to list of known packages\n" + "Searching for '" + key + "' requirement '" +
         requirement + "'\n";
}

// The rest of a --cflags trace whose walks from the requested package meet
// the package skipped again: the conflict check of the verification, then the
// two sections over the closure keys.
std::string cflags_trace(const std::string& skipped, const std::string& keys,
                         const std::string& flags) {
  const std::string skip = "Package " + skipped + " already in requires chain, skipping\n";
  return skip + skip + "  pre-remove: " + keys + "\n" + " post-remove: " + keys + "\n" +
         "adding CFLAGS_OTHER string \"" + flags + "\"\n" + skip + "  pre-remove: " + keys + "\n" +
         " post-remove: " + keys + "\n" + " original: " + keys + "\n" + "   sorted: " + keys +
         "\n" + "adding CFLAGS_I string \"\"\n" + "returning flags string \"" + flags + "\"\n";
}

const char kVirtual[] = "Adding virtual 'quarnix' package to list of known packages\n";

// The request that meets the file in progress leaves no line of its own,
// like a cache hit; the closure walks then skip the package that is already
// in the chain.
TEST_F(LoadingLoop, SelfRequiringFileTrace) {
  RunResult result = run({"--debug", "--cflags", "{D}/srv/self.qx"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "-DSELF \n");
  EXPECT_EQ(trace_from_virtual(result.err),
            kVirtual +
                reads(d("{D}/srv/self.qx"), "/self",
                      {"Name: Self", "Version: 1.0", "Description: requires itself",
                       d("Requires: {D}/srv/self.qx"), "Cflags: -DSELF", "Libs: -lself"},
                      d("{D}/srv/self.qx")) +
                cflags_trace("/self", "/self", "-DSELF "));
}

// b is verified while a is still loading: a's lists are still empty then, so
// the walk from b ends at a without meeting the chain. The walks from a meet
// a again through b.
TEST_F(LoadingLoop, PairRequiringEachOtherTrace) {
  RunResult result = run({"--debug", "--cflags", "a.qx"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "-DA -DB \n");
  EXPECT_EQ(trace_from_virtual(result.err),
            kVirtual +
                reads("a.qx", "a",
                      {"Name: A", "Version: 1", "Description: about A",
                       d("Requires: {D}/srv/b.qx >= 1"), "Cflags: -DA"},
                      d("{D}/srv/b.qx")) +
                reads(d("{D}/srv/b.qx"), "/b",
                      {"Name: B", "Version: 2", "Description: about B", d("Requires: {D}/srv/a.qx"),
                       "Cflags: -DB"},
                      d("{D}/srv/a.qx")) +
                cflags_trace("a", "a /b", "-DA -DB "));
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
