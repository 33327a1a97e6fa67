// A chain of 100,000 packages, p0 requires p1 requires ... p99999, loads,
// verifies and gives its flags with a call stack of 256 KiB: no step of
// loading, verification or flag assembly may need stack in proportion to
// the length of the chain.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "cli_runner.h"
#include "numbered.h"

namespace {

constexpr int kChainLength = 100000;

// The flags sit at the start, the middle and the end of the chain.
std::string chain_package(int index) {
  std::string name = numbered("p", index);
  std::string text = "Name: " + name + "\nVersion: 1." + std::to_string(index) +
                     "\nDescription: link " + std::to_string(index) + "\n";
  if (index + 1 < kChainLength) text += "Requires: p" + std::to_string(index + 1) + "\n";
  if (index == 0) text += "Cflags: -DP0\nLibs: -lp0\n";
  if (index == kChainLength / 2) text += "Cflags: -DMID\n";
  if (index == kChainLength - 1) {
    text += "Cflags: -I/deep/include -DLAST\nLibs: -L/deep/lib -llast\n";
  }
  return text;
}

// Plain system calls: the files are many and small.
bool write_chain(const std::string& dir) {
  for (int i = 0; i < kChainLength; ++i) {
    std::string path = dir + "/p" + std::to_string(i) + ".qx";
    std::string text = chain_package(i);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) != 0 || !written) return false;
  }
  return true;
}

// A scratch directory in memory (/dev/shm) when the machine has one, so that
// creating and removing 100,000 files does not wait on the disk.
std::unique_ptr<TempDir> scratch_in_memory() {
  const char* previous = std::getenv("TMPDIR");
  std::optional<std::string> saved;
  if (previous) saved = previous;
  if (access("/dev/shm", W_OK | X_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
  auto dir = std::make_unique<TempDir>();
  if (saved) {
    setenv("TMPDIR", saved->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  return dir;
}

TEST(DeepChain, LoadsAndGivesItsFlagsOnASmallStack) {
  std::unique_ptr<TempDir> scratch = scratch_in_memory();
  const TempDir& dir = *scratch;
  std::string packages = dir.mkdir("qx");
  ASSERT_TRUE(write_chain(packages));
  Env env = search_path_env(packages);
  RunOptions small_stack;
  small_stack.stack_bytes = 256 * 1024;
  small_stack.timeout_seconds = 50;

  RunResult flags = run_quarnix({"--cflags", "--libs", "p0"}, env, dir.path(), small_stack);
  EXPECT_EQ(flags.status, 0);
  EXPECT_EQ(flags.out, "-DP0 -DMID -DLAST -I/deep/include -L/deep/lib -lp0 -llast \n");
  EXPECT_EQ(flags.err, "");

  RunResult exists = run_quarnix({"--exists", "p0"}, env, dir.path(), small_stack);
  EXPECT_EQ(exists.status, 0);
  EXPECT_EQ(exists.out, "");
  EXPECT_EQ(exists.err, "");
}

}  // namespace
