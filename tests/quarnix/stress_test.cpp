// The built binary under inputs far larger or stranger than real package
// files: a 10 MB logical line, 100,000 chained variables, 100,000 flags in one
// package, files of random bytes, names with blanks, line ends and bytes that
// are not UTF-8, search directories holding things that are not package
// files, and 100,000 entries in one search directory. Each run has a timeout,
// so a hang fails instead of blocking; the outputs are compared byte for byte
// where the rules define them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "messages.h"
#include "numbered.h"
#include "text_lines.h"

namespace {

namespace fs = std::filesystem;

// A hang fails the test instead of blocking it.
RunOptions bounded() {
  RunOptions options;
  options.timeout_seconds = 40;
  return options;
}
const RunOptions kBounded = bounded();

// "" when the texts are equal; else where they part, without printing
// megabytes of either.
std::string difference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at byte " + std::to_string(parted.first - actual.begin());
}

TEST(StressLongLine, TenMegabyteLogicalLines) {
  TempDir dir;
  const std::string chunk(100, 'x');
  std::string big;
  std::string joined;
  for (int i = 0; i < 100'000; ++i) {
    big += chunk;
    joined += chunk + "\\\n";
  }
  dir.write("qx/value.qx", "big=" + big + "\n" + package_file("value", "1.0"));
  dir.write("qx/flag.qx", package_file("flag", "1.0", "Cflags: -D" + joined + "\n"));
  Env env = search_path_env(dir / "qx");

  RunResult value = run_quarnix({"--variable=big", "value"}, env, dir.path(), kBounded);
  EXPECT_EQ(value.status, 0);
  EXPECT_EQ(value.err, "");
  EXPECT_EQ(difference(value.out, big + "\n"), "");

  RunResult flag = run_quarnix({"--cflags", "flag"}, env, dir.path(), kBounded);
  EXPECT_EQ(flag.status, 0);
  EXPECT_EQ(flag.err, "");
  EXPECT_EQ(difference(flag.out, "-D" + big + " \n"), "");
}

// A line longer than the memory the process may take (a sparse file of 4 GiB
// of NUL bytes) ends the run with a message, not an abort. AddressSanitizer
// needs more address space than the limit leaves, so its build skips this.
TEST(StressLongLine, LongerThanTheMemoryAllowed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address space limit and AddressSanitizer do not mix";
#else
  TempDir dir;
  std::string path = dir.write("huge.qx", "");
  fs::resize_file(path, std::uintmax_t{4} << 30);
  RunOptions options = kBounded;
  options.address_space_bytes = std::size_t{768} << 20;
  for (const char* program : {QUARNIX_BINARY, QUARNIX_LINT_BINARY}) {
    options.program = program;
    RunResult result = run_quarnix({"huge.qx"}, search_path_env(""), dir.path(), options);
    std::string name = fs::path(program).filename();
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, name + ": out of memory\n");
  }
#endif
}

TEST(StressVariables, HundredThousandDefinitionsEachUsingTheOneBefore) {
  TempDir dir;
  std::string file = "v0=1.2.3\n";
  std::vector<std::string> names{"v0"};
  for (int i = 1; i < 100'000; ++i) {
    names.push_back(numbered("v", i));
    file += names.back() + "=${" + numbered("v", i - 1) + "}\n";
  }
  file += "Name: chain\nVersion: ${v99999}\nDescription: d\n";
  dir.write("qx/chain.qx", file);
  Env env = search_path_env(dir / "qx");

  RunResult version = run_quarnix({"--modversion", "chain"}, env, dir.path(), kBounded);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "1.2.3\n");
  RunResult listed = run_quarnix({"--print-variables", "chain"}, env, dir.path(), kBounded);
  EXPECT_EQ(listed.status, 0);
  std::sort(names.begin(), names.end());
  EXPECT_TRUE(sorted_lines(listed.out) == names);
}

TEST(StressFlags, HundredThousandFlagsInOnePackage) {
  TempDir dir;
  std::string cflags;
  std::string other_cflags;
  std::string include_flags;
  std::string libs;
  std::string dir_flags;
  std::string lib_flags;
  for (int i = 0; i < 25'000; ++i) {
    std::string n = std::to_string(i);
    cflags += " -I/inc/" + n + " -DK" + n;
    other_cflags += "-DK" + n + " ";
    include_flags += "-I/inc/" + n + " ";
    libs += " -L/lib/" + n + " -l" + n;
    dir_flags += "-L/lib/" + n + " ";
    lib_flags += "-l" + n + " ";
  }
  std::string same;
  for (int i = 0; i < 100'000; ++i) same += " -lm";
  dir.write("qx/many.qx",
            package_file("many", "1.0", "Cflags:" + cflags + "\nLibs:" + libs + "\n"));
  dir.write("qx/same.qx", package_file("same", "1.0", "Libs:" + same + "\n"));
  Env env = search_path_env(dir / "qx");

  RunResult many = run_quarnix({"--cflags", "--libs", "many"}, env, dir.path(), kBounded);
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.err, "");
  EXPECT_EQ(difference(many.out, other_cflags + include_flags + dir_flags + lib_flags + "\n"), "");

  RunResult repeated = run_quarnix({"--libs", "same"}, env, dir.path(), kBounded);
  EXPECT_EQ(repeated.status, 0);
  EXPECT_EQ(repeated.out, "-lm \n");
}

// Bytes of every value, and often the ones a package file gives a meaning.
std::string random_bytes(std::mt19937& random, std::size_t count) {
  static const std::string meaningful = "\n\r\\#$={}:,'\" \t<>!-lLI.qx";
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += random() % 2 ? meaningful[random() % meaningful.size()]
                          : static_cast<char>(random() % 256);
  }
  return bytes;
}

// A valid package requires one made of random bytes, bare or behind valid
// fields: every run ends with a result line and status 0, or with a message
// and status 1.
TEST(StressRandomFiles, EndWithAResultOrAMessage) {
  TempDir dir;
  std::mt19937 random(20261221);
  dir.write("qx/top.qx", package_file("top", "1.0", "Requires: r\nCflags: -DTOP\n"));
  Env env = search_path_env(dir / "qx");
  int failures = 0;
  int statuses[2] = {0, 0};
  for (int i = 0; i < 80 && failures < 5; ++i) {
    std::string content =
        (i % 2 ? package_file("r", "1.0") : "") + random_bytes(random, random() % 600);
    dir.write("qx/r.qx", content);
    RunResult result = run_quarnix({"--cflags", "--libs", "--static", "top"}, env, dir.path(), kBounded);
    // A sanitizer's report also ends the process with status 1.
    bool reported = result.err.find("Sanitizer") != std::string::npos ||
                    result.err.find("runtime error: ") != std::string::npos;
    bool ended_well = (result.status == 0 && result.out.ends_with("\n") && result.err.empty()) ||
                      (result.status == 1 && result.out.empty() && !result.err.empty() && !reported);
    if (ended_well) {
      ++statuses[result.status];
    } else {
      ++failures;
      ADD_FAILURE() << "status " << result.status << ", stderr " << testing::PrintToString(result.err)
                    << " for " << testing::PrintToString(content);
    }
  }
  // Both ends occur: the files are not all broken, nor all harmless.
  EXPECT_GT(statuses[0], 0);
  EXPECT_GT(statuses[1], 0);
}

TEST(StressNames, BlanksLineEndsAndOtherBytesInSearchDirectories) {
  TempDir dir;
  const std::string odd = "with blank\nline end \xFF\xFE";
  dir.write(odd + "/\xE9t\xE9.qx",
            package_file("latin", "1.0", "Cflags: -I'${qxfiledir}/include'\n"));
  dir.write(odd + "/unquoted.qx",
            package_file("unquoted", "1.0", "Cflags: -I${qxfiledir}/include\n"));
  dir.write("listed/a b\nc.qx", package_file("spaced", "1.0"));
  Env env = search_path_env(dir / odd);

  RunResult version = run_quarnix({"--modversion", "\xE9t\xE9"}, env, dir.path(), kBounded);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "1.0\n");
  RunResult file_dir = run_quarnix({"--variable=qxfiledir", "\xE9t\xE9"}, env, dir.path(), kBounded);
  EXPECT_EQ(file_dir.out, dir / odd + "\n");
  RunResult flags = run_quarnix({"--cflags", "\xE9t\xE9"}, env, dir.path(), kBounded);
  EXPECT_EQ(flags.status, 0);
  EXPECT_EQ(flags.out, "-I" + dir.path() + "/with\\ blank'\n'line\\ end\\ \\\xFF\\\xFE/include \n");
  // Unquoted, the directory's blanks and line end split the value into words.
  RunResult split = run_quarnix({"--cflags", "unquoted"}, env, dir.path(), kBounded);
  EXPECT_EQ(split.out, "blank line end \\\xFF\\\xFE/include -I" + dir.path() + "/with \n");

  RunResult listing =
      run_quarnix({"--list-all"}, search_path_env(dir / "listed"), dir.path(), kBounded);
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.out, "a b\nc spaced - about spaced\n");
}

// The package list on the command line is split at whitespace, so a path
// with a blank or a line end names two packages.
TEST(StressNames, FileNamesOnTheCommandLine) {
  TempDir dir;
  dir.write("\xFF\xFE.qx", package_file("bytes", "1.0"));
  RunResult provides = run_quarnix({"--print-provides", dir / "\xFF\xFE.qx"}, search_path_env(""),
                                   dir.path(), kBounded);
  EXPECT_EQ(provides.status, 0);
  EXPECT_EQ(provides.out, "\xFF\xFE = 1.0\n");

  for (const std::string separator : {" ", "\n", "\t"}) {
    SCOPED_TRACE(testing::PrintToString(separator));
    dir.write("x" + separator + "y.qx", package_file("xy", "1.0"));
    RunResult result = run_quarnix({"--modversion", dir / ("x" + separator + "y.qx")},
                                   search_path_env(""), dir.path(), kBounded);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, not_found(dir / "x") +
                              "Failed to open 'y.qx': No such file or directory\n"
                              "No package 'y.qx' found\n");
  }
}

// A directory, a dangling link, a link loop and a FIFO, each named like a
// package file, in front of a directory with regular files of those names.
class StressSpecialEntries : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("odd/good.qx", package_file("good", "1.0"));
    dir_.mkdir("odd/dir.qx");
    fs::create_symlink("nowhere.qx", dir_ / "odd/dangling.qx");
    fs::create_symlink("loop2.qx", dir_ / "odd/loop1.qx");
    fs::create_symlink("loop1.qx", dir_ / "odd/loop2.qx");
    ASSERT_EQ(mkfifo((dir_ / "odd/fifo.qx").c_str(), 0644), 0);
    for (const char* name : {"dir", "dangling", "loop1", "fifo"}) {
      dir_.write(std::string("regular/") + name + ".qx", package_file(name, "1.0"));
    }
  }
  TempDir dir_;
};

TEST_F(StressSpecialEntries, AreNotPackageFiles) {
  Env odd_only = search_path_env(dir_ / "odd");
  RunResult listing = run_quarnix({"--list-all"}, odd_only, dir_.path(), kBounded);
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.out, "good good - about good\n");

  for (const std::string name : {"dir", "dangling", "loop1", "fifo"}) {
    RunResult missing = run_quarnix({"--modversion", name}, odd_only, dir_.path(), kBounded);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, not_found(name));
    RunResult traced = run_quarnix({"--debug", "--exists", name}, odd_only, dir_.path(), kBounded);
    EXPECT_NE(traced.err.find("Ignoring '" + name + "' while looking for '" +
                              dir_ / ("odd/" + name + ".qx") + "'; not a regular file.\n"),
              std::string::npos);
  }

  RunResult later =
      run_quarnix({"--modversion", "dir", "dangling", "loop1", "fifo"},
                  search_path_env(dir_ / "odd:" + dir_ / "regular"), dir_.path(), kBounded);
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(later.out, "1.0\n1.0\n1.0\n1.0\n");
}

TEST_F(StressSpecialEntries, NamedByPath) {
  RunResult links = run_quarnix({"--modversion", "odd/loop1.qx", "odd/dangling.qx"},
                                search_path_env(""), dir_.path(), kBounded);
  EXPECT_EQ(links.status, 1);
  EXPECT_EQ(links.err,
            "Failed to open 'odd/loop1.qx': Too many levels of symbolic links\n"
            "No package 'odd/loop1.qx' found\n"
            "Failed to open 'odd/dangling.qx': No such file or directory\n"
            "No package 'odd/dangling.qx' found\n");
  // What is not a regular file reads as empty: a directory; a FIFO that
  // nobody writes to, without blocking; a device, which is not read at all
  // (/dev/zero would hand out bytes without end).
  fs::create_symlink("/dev/zero", dir_ / "odd/zero.qx");
  for (const std::string name : {"dir", "fifo", "zero"}) {
    RunResult result = run_quarnix({"--modversion", "odd/" + name + ".qx"}, search_path_env(""),
                                   dir_.path(), kBounded);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, "Package file 'odd/" + name + ".qx' appears to be empty\n" +
                              "Package '/" + name + "' has no Name: field\n");
  }
}

TEST(StressScan, HundredThousandEntriesInOneDirectory) {
  TempDir dir;
  std::string listed = dir.mkdir("listed");
  std::vector<std::string> expected;
  std::string original;
  // One entry in ten is a package file; the others only look a little like one.
  const std::string others[] = {".txt", ".QX", ".qx~", ".qx.bak", "", ".q", "qx", ".ini", ".xq"};
  for (int i = 0; i < 100'000; ++i) {
    // Hard links are cheap entries, but a file takes only so many of them.
    if (i % 20'000 == 0) original = dir.write(numbered("p", i / 20'000), package_file("p", "1.0"));
    std::string stem = numbered("p", i);
    if (i % 10 == 0) {
      fs::create_hard_link(original, listed + "/" + stem + ".qx");
      expected.push_back(stem + std::string(7 - stem.size(), ' ') + "p - about p");
    } else {
      fs::create_hard_link(original, listed + "/" + stem + others[i % 10 - 1]);
    }
  }
  std::sort(expected.begin(), expected.end());
  Env env = search_path_env(listed);

  RunResult found = run_quarnix({"--modversion", "p0", "p99990"}, env, dir.path(), kBounded);
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, "1.0\n1.0\n");
  RunResult other = run_quarnix({"--exists", "p1"}, env, dir.path(), kBounded);
  EXPECT_EQ(other.status, 1);
  RunResult listing = run_quarnix({"--list-all"}, env, dir.path(), kBounded);
  EXPECT_EQ(listing.status, 0);
  EXPECT_TRUE(sorted_lines(listing.out) == expected);
}

}  // namespace
