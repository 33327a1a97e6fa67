// quarnix-lint on inputs far beyond real ones, each under a time limit well
// under a minute: --all over a chain of 100,000 packages (a cycle at its
// end) and over 100,000 unrelated packages, each with a library found and
// one found nowhere, and one Libs field of a million -l flags. Checked file
// by file, such sets cost the square of their size (every file walks
// everything it requires; every flag asks the file system again); the
// findings are compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "numbered.h"
#include "platform.h"

namespace {

namespace fs = std::filesystem;

// AddressSanitizer makes every file and flag cost five times as much or
// more; under the load of a whole test run its build checks a twentieth as
// many files (still beyond where the square shows) and flags.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPackages = 5'000;
constexpr int kFlags = 50'000;
#else
constexpr int kPackages = 100'000;
constexpr int kFlags = 1'000'000;
#endif

RunResult lint(const Args& args, const TempDir& dir) {
  RunOptions options;
  options.program = QUARNIX_LINT_BINARY;
  options.timeout_seconds = 50;
  Env env = {"QUARNIX_PATH=" + dir.path() + "/qx", "QUARNIX_LIBDIR=", "CC=" + dir.path() + "/cc"};
  return run_quarnix(args, env, dir.path(), options);
}

// A compiler that reports dir/syslib as the linker's only default directory,
// and the library directory lib, which holds libfound.so.
void write_libraries(const TempDir& dir) {
  std::string cc = dir.write("cc", "#!/bin/sh\necho 'libraries: =" + dir.path() + "/syslib'\n");
  fs::permissions(cc, fs::perms::owner_all);
  dir.mkdir("syslib");
  dir.write("lib/libfound.so", "");
  dir.mkdir("qx");
}

// Writes package file i of a set into dir/qx (made by write_libraries) and
// returns its path: a plain write, since 100,000 files are written.
std::string write_package(const TempDir& dir, int i, const std::string& text) {
  std::string path = dir / ("qx/" + numbered("p", i) + ".qx");
  FileHandle file(std::fopen(path.c_str(), "w"));
  if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
    ADD_FAILURE() << "cannot write " << path;
  return path;
}

std::string package(int i, const std::string& lib, const std::string& requires_line) {
  return "Name: " + numbered("p", i) + "\nVersion: 1\nDescription: d\n" + requires_line +
         "Libs: -L" + lib + " -lfound -l" + numbered("none", i % 3) + "\n";
}

// Findings by file: the file's path and the finding's line of the report.
using Findings = std::vector<std::pair<std::string, std::string>>;

// --all reports the findings, sorted as the report sorts them: by file,
// then line (each file's are in line order).
void expect_all_reports(const TempDir& dir, Findings findings) {
  std::stable_sort(findings.begin(), findings.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string report;
  for (const auto& finding : findings) report += finding.second;
  RunResult result = lint({"--all"}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out == report) << result.out.substr(0, 2000);  // megabytes
}

std::string not_found(const std::string& path, int line, int i) {
  std::string library = numbered("none", i % 3);
  return path + ":" + std::to_string(line) + ": warning: library '-l" + library +
         "' not found: no lib" + library + ".so or lib" + library +
         ".a in the -L directories or the linker's default directories [library-not-found]\n";
}

// Each package requires the next; the last two require each other.
TEST(LintStress, AllOverALongChain) {
  TempDir dir;
  write_libraries(dir);
  Findings expected;
  for (int i = 0; i < kPackages; ++i) {
    int next = i + 1 < kPackages ? i + 1 : i - 1;
    std::string path =
        write_package(dir, i, package(i, dir / "lib", "Requires: " + numbered("p", next) + "\n"));
    if (i >= kPackages - 2) {
      expected.push_back({path, path + ":4: warning: requirement cycle: " + numbered("p", i) +
                                    " -> " + numbered("p", next) + " -> " + numbered("p", i) +
                                    " [requirement-cycle]\n"});
    }
    expected.push_back({path, not_found(path, 5, i)});
  }
  expect_all_reports(dir, std::move(expected));
}

TEST(LintStress, AllOverManyUnrelatedFiles) {
  TempDir dir;
  write_libraries(dir);
  Findings expected;
  for (int i = 0; i < kPackages; ++i) {
    std::string path = write_package(dir, i, package(i, dir / "lib", ""));
    expected.push_back({path, not_found(path, 4, i)});
  }
  expect_all_reports(dir, std::move(expected));
}

// A million -l flags of a library that only the linker's default directory
// holds, behind a hundred -L directories, and one of a library found
// nowhere: asked of the file system flag by flag, 200 million look-ups.
TEST(LintStress, AMillionLibraryFlags) {
  TempDir dir;
  write_libraries(dir);
  dir.write("syslib/libsys.so", "");
  std::string libs = "Libs:";
  for (int k = 0; k < 100; ++k) libs += " -L" + dir.mkdir(numbered("lib", k));
  for (int i = 0; i < kFlags; ++i) libs += " -lsys";
  std::string path =
      dir.write("qx/a.qx", "Name: a\nVersion: 1\nDescription: d\n" + libs + " -lnowhere\n");
  RunResult result = lint({path}, dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, path +
                            ":4: warning: library '-lnowhere' not found: no libnowhere.so or "
                            "libnowhere.a in the -L directories or the linker's default "
                            "directories [library-not-found]\n");
}

}  // namespace
