// The package index against the plain way of building it: every candidate
// file tested with g_file_test, stems and paths copied into a GLib table of
// strings and a map of positions. Lookups, positions, the --list-all order
// and the scan's debug lines must all be the same.
#include "package_index.h"

#include <dirent.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "fixtures.h"
#include "numbered.h"
#include "process_state.h"
#include "registry.h"
#include "search_path.h"
#include "string_table.h"

namespace {

namespace fs = std::filesystem;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The plain index: what the scan recorded before it had a flat index.
struct PlainIndex {
  StringTable locations;
  std::map<std::string, int> positions;
  std::string trace;

  void insert(const std::string& stem, const std::string& path, int position) {
    locations.insert(stem, path);
    positions[stem] = position;
  }
};

Pairs in_order(const PackageIndex& index) {
  Pairs pairs;
  index.for_each([&](const char* stem, const char* path) { pairs.emplace_back(stem, path); });
  return pairs;
}

Pairs in_order(const StringTable& table) {
  Pairs pairs;
  table.for_each([&](const char* stem, const char* path) { pairs.emplace_back(stem, path); });
  return pairs;
}

// The path and position of stem, and whether it is there.
void expect_same_lookup(const PackageIndex& index, const PlainIndex& plain,
                        const std::string& stem) {
  const char* expected = plain.locations.lookup(stem);
  const char* got = index.lookup(stem);
  ASSERT_EQ(got == nullptr, expected == nullptr) << stem;
  if (expected) {
    EXPECT_STREQ(got, expected) << stem;
  }
  auto position = plain.positions.find(stem);
  EXPECT_EQ(index.position(stem), position == plain.positions.end() ? 0 : position->second)
      << stem;
  EXPECT_EQ(index.contains(stem), expected != nullptr) << stem;
}

void expect_same(const PackageIndex& index, const PlainIndex& plain,
                 const std::vector<std::string>& probes) {
  EXPECT_EQ(in_order(index), in_order(plain.locations));
  EXPECT_EQ(index.size(), plain.positions.size());
  for (const std::string& stem : probes) expect_same_lookup(index, plain, stem);
}

std::string random_stem(std::mt19937& rng, int alphabet) {
  std::string stem;
  int length = 1 + static_cast<int>(rng() % 12);
  for (int i = 0; i < length; ++i) stem += static_cast<char>('a' + rng() % alphabet);
  return stem;
}

// An index and the plain one, with the same four directories.
struct SeededIndexes {
  static constexpr const char* prefixes[] = {"/dir0", "/", "", "/a/b//c"};

  SeededIndexes() {
    for (const char* prefix : prefixes) index.add_directory(prefix);
  }
  static std::string path(std::uint32_t directory, const std::string& stem) {
    return std::string(prefixes[directory]) + "/" + stem + ".qx";
  }

  PackageIndex index;
  PlainIndex plain;
  std::vector<std::string> probes{"", "-uninstalled", "a.qx"};
};

TEST(PackageIndex, MatchesTheGLibTableOverSeededInsertions) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    SeededIndexes seeded;
    auto& [index, plain, probes] = seeded;
    int count = static_cast<int>(rng() % 3000);
    int alphabet = 2 + static_cast<int>(rng() % 25);
    for (int i = 0; i < count; ++i) {
      std::string stem = random_stem(rng, alphabet);
      probes.push_back(stem);
      probes.push_back(stem + "-uninstalled");
      if (plain.locations.contains(stem)) continue;
      std::uint32_t directory = rng() % 4;
      int position = 1 + static_cast<int>(rng() % 4);
      index.insert(stem, directory, position);
      plain.insert(stem, seeded.path(directory, stem), position);
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    expect_same(index, plain, probes);
  }
}

TEST(PackageIndex, ClearForgetsEverythingAndIteratesAsNew) {
  PackageIndex index;
  index.insert("a", index.add_directory("/x"), 1);
  EXPECT_EQ(in_order(index), (Pairs{{"a", "/x/a.qx"}}));
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.lookup("a"), nullptr);
  EXPECT_EQ(index.position("a"), 0);
  EXPECT_TRUE(in_order(index).empty());
  PlainIndex plain;
  std::uint32_t directory = index.add_directory("/y");
  for (const char* stem : {"b", "c", "d", "a"}) {
    std::string path = std::string("/y/") + stem + ".qx";
    index.insert(stem, directory, 2);
    plain.insert(stem, path, 2);
  }
  expect_same(index, plain, {"a", "b", "c", "d", "e"});
}

// The GLib table that iteration builds is dropped by the next candidate,
// also one that goes on the run and the block the last one wrote, so that
// the next iteration shows it.
TEST(PackageIndex, ACandidateAddedAfterIteratingIsIterated) {
  PackageIndex index;
  PlainIndex plain;
  std::uint32_t directory = index.add_directory("/z");
  std::vector<std::string> probes;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 5; ++i) {
      std::string stem = "s" + std::to_string(round) + "_" + std::to_string(i);
      index.add_candidate(stem, directory, 1);
      plain.insert(stem, "/z/" + stem + ".qx", 1);
      probes.push_back(stem);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    expect_same(index, plain, probes);
  }
}

TEST(PackageIndex, LongPathsAndEmptyStemsAreStored) {
  PackageIndex index;
  std::string long_dir(200000, 'p');
  index.insert("", index.add_directory("/d"), 3);
  std::string long_stem(70000, 's');
  index.insert(long_stem, index.add_directory(long_dir), 1);
  EXPECT_STREQ(index.lookup(""), "/d/.qx");
  EXPECT_EQ(index.position(""), 3);
  EXPECT_EQ(index.lookup(long_stem), long_dir + "/" + long_stem + ".qx");
  EXPECT_EQ(index.position(long_stem), 1);
}

// Candidates: the first file of a stem provides it, whether the lookups walk
// the candidates (while that costs less than hashing them) or go through the
// hash built after them, and whatever comes between lookups.
TEST(PackageIndex, FirstCandidateOfAStemProvidesIt) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    SeededIndexes seeded;
    auto& [index, plain, probes] = seeded;
    // Up to three blocks of candidates.
    int count = static_cast<int>(rng() % (seed % 3 == 0 ? 6000 : 300));
    int alphabet = 2 + static_cast<int>(rng() % 25);
    for (int i = 0; i < count; ++i) {
      std::string stem = random_stem(rng, alphabet);
      probes.push_back(stem);
      std::uint32_t directory = rng() % 4;
      int position = 1 + static_cast<int>(rng() % 4);
      index.add_candidate(stem, directory, position);
      if (!plain.locations.contains(stem)) {
        plain.insert(stem, seeded.path(directory, stem), position);
      }
    }
    std::shuffle(probes.begin(), probes.end(), rng);
    probes.resize(std::min<std::size_t>(probes.size(), 40));
    for (const std::string& stem : probes) expect_same_lookup(index, plain, stem);
    // Later candidates and insertions after lookups.
    for (const char* stem : {"late", "late", "a"}) {
      index.add_candidate(stem, 0, 9);
      if (!plain.locations.contains(stem))
        plain.insert(stem, std::string("/dir0/") + stem + ".qx", 9);
      probes.push_back(stem);
    }
    if (!plain.locations.contains("inserted")) {
      index.insert("inserted", 1, 7);
      plain.insert("inserted", "//inserted.qx", 7);
    }
    probes.push_back("inserted");
    expect_same(index, plain, probes);
  }
}

// The walk compares a tag of each stem, made of its size and its last byte,
// sixteen at a time: long stems, the empty stem, a repeat in the same group,
// stems of one size and last byte and stems whose sizes differ by 32 (so
// that their tags agree) must still be told apart, by the walk and by the
// hash built once the walks have cost enough.
TEST(PackageIndex, WalkTellsApartStemsThatShareATag) {
  PackageIndex index;
  std::uint32_t directory = index.add_directory("/w");
  const std::string a255(255, 'a'), a256(256, 'a'), a257(257, 'a'), a300(300, 'a');
  const std::string b255(255, 'b'), a32q = std::string(32, 'a') + "q";
  const std::vector<std::string> stems = {a300, a255, "",   a256, "b", "c",  "b",
                                          b255, "d",  "xq", "yq", a32q, "q"};
  for (std::size_t i = 0; i < stems.size(); ++i) {
    index.add_candidate(stems[i], directory, static_cast<int>(i) + 1);
  }
  auto expect_positions = [&] {
    EXPECT_EQ(index.position(a255), 2);
    EXPECT_EQ(index.position(a256), 4);
    EXPECT_EQ(index.position(""), 3);
    EXPECT_EQ(index.position("b"), 5);
    EXPECT_EQ(index.position(b255), 8);
    EXPECT_EQ(index.position(a257), 0);
    EXPECT_EQ(index.position("e"), 0);
    EXPECT_EQ(index.position("d"), 9);
    EXPECT_EQ(index.position("yq"), 11);
    EXPECT_EQ(index.position("zq"), 0);
    EXPECT_EQ(index.position("q"), 13);
    EXPECT_EQ(index.position(a32q), 12);
  };
  // A few lookups: walks.
  expect_positions();
  // Enough lookups that the hash is built, and agrees.
  for (int i = 0; i < 1000; ++i) index.position("zq");
  expect_positions();
  EXPECT_EQ(index.size(), stems.size() - 1);
  EXPECT_STREQ(index.lookup(a300), ("/w/" + a300 + ".qx").c_str());
}

// --- the scan over real directories -----------------------------------

bool ends_in(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(),
                                                      suffix) == 0;
}

// The scan as it was: g_file_test for every candidate, with its trace.
void plain_scan(const std::string& dir, PlainIndex& plain, int& position) {
  std::string opened = dir;
  if (opened.size() > 1 && opened.back() == '/') opened.pop_back();
  DIR* listing = opendir(opened.c_str());
  if (!listing) {
    plain.trace += "Cannot open directory '" + dir +
                   "' in package search path: " + g_strerror(errno) + "\n";
    return;
  }
  plain.trace += "Scanning directory '" + dir + "'\n";
  ++position;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name.size() <= 3 || !ends_in(name, ".qx")) {
      plain.trace += "Ignoring file '" + name + "' in search directory; not a .qx file\n";
      continue;
    }
    plain.trace += "File '" + name + "' appears to be a .qx file\n";
    std::string stem = name.substr(0, name.size() - 3);
    if (plain.locations.contains(stem)) {
      plain.trace +=
          "File '" + name + "' ignored, we already know about package '" + stem + "'\n";
      continue;
    }
    std::string path = opened + "/" + name;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
      plain.insert(stem, path, position);
      plain.trace += "Will find package '" + stem + "' in file '" + path + "'\n";
    } else {
      plain.trace +=
          "Ignoring '" + stem + "' while looking for '" + path + "'; not a regular file.\n";
    }
  }
  closedir(listing);
}

// A seeded mix of every kind of entry over a small pool of names, so that
// stems repeat across directories.
void fill_random_dir(const TempDir& scratch, const std::string& dir, std::mt19937& rng) {
  static const char* const names[] = {"a", "b", "c", "gtk", "gtk-uninstalled", "x.qx", "FOO",
                                      "lib-1.0", "z", "dup", "quarnix", "e f"};
  fs::create_directories(scratch / dir);
  int count = 5 + static_cast<int>(rng() % 20);
  for (int i = 0; i < count; ++i) {
    std::string name = names[rng() % std::size(names)];
    std::string path = scratch / (dir + "/" + name + (rng() % 5 == 0 ? ".ini" : ".qx"));
    if (fs::exists(fs::symlink_status(path))) continue;
    switch (rng() % 6) {
      case 0: fs::create_directory(path); break;
      case 1: fs::create_symlink(scratch / "target.txt", path); break;
      case 2: fs::create_symlink(scratch / "missing", path); break;
      case 3: fs::create_symlink(scratch.path(), path); break;
      default: scratch.write(path.substr(scratch.path().size() + 1), "Name: " + name + "\n");
    }
  }
}

void expect_scan_matches_plain(const std::vector<std::string>& dirs,
                               const std::vector<std::string>& probes) {
  PlainIndex plain;
  plain.trace = "Adding virtual 'quarnix' package to list of known packages\n";
  int position = 0;
  for (const std::string& dir : dirs) plain_scan(dir, plain, position);

  // With the trace, and without it (where the index drops later files of a
  // stem itself).
  for (bool debug : {true, false}) {
    SCOPED_TRACE(debug ? "traced" : "untraced");
    reset_process_state();
    for (const std::string& dir : dirs) add_search_dir(dir);
    want_debug_spew = debug;
    testing::internal::CaptureStderr();
    package_init();
    std::string trace = testing::internal::GetCapturedStderr();
    want_debug_spew = FALSE;
    EXPECT_EQ(trace, debug ? plain.trace : "");
    const PackageIndex& index = package_locations();
    for (const std::string& stem : probes) {
      EXPECT_EQ(package_path_position(stem), index.position(stem));
    }
    expect_same(index, plain, probes);
    EXPECT_EQ(any_uninstalled_name(),
              std::any_of(probes.begin(), probes.end(), [&](const std::string& stem) {
                return stem.ends_with("-uninstalled") && plain.locations.contains(stem);
              }));
  }
  reset_process_state();
}

TEST(PackageIndexScan, MatchesThePlainScanOnHandMadeDirectories) {
  TempDir scratch;
  scratch.write("target.txt", "Name: t\n");
  scratch.write("one/a.qx", "");
  scratch.write("one/b.qx", "");
  scratch.write("one/.qx", "");
  scratch.write("one/FOO.QX", "");
  scratch.write("one/foo.qx.qx", "");
  scratch.write("one/notes.txt", "");
  scratch.mkdir("one/dir.qx");
  scratch.write("two/a.qx", "");  // shadowed by one/a.qx
  scratch.write("two/dir.qx", "");  // found here, one/dir.qx is a directory
  scratch.write("two/c-uninstalled.qx", "");
  fs::create_symlink(scratch / "target.txt", scratch / "two/link.qx");
  fs::create_symlink(scratch / "missing", scratch / "two/dangling.qx");
  fs::create_symlink(scratch / "one", scratch / "two/to-dir.qx");
  scratch.write("three/dangling.qx", "");  // the dangling link did not take the stem
  std::vector<std::string> dirs{scratch / "missing-dir", scratch / "one", scratch / "two/",
                                scratch / "one", scratch / "three//", "", scratch / "three"};
  expect_scan_matches_plain(dirs, {"a", "b", "", "FOO", "foo.qx", "dir", "c", "c-uninstalled",
                                   "link", "dangling", "to-dir", "notes", "quarnix", "zzz"});
}

TEST(PackageIndexScan, MatchesThePlainScanOnSeededDirectories) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TempDir scratch;
    scratch.write("target.txt", "Name: t\n");
    std::vector<std::string> dirs;
    int dir_count = 1 + static_cast<int>(rng() % 4);
    for (int d = 0; d < dir_count; ++d) {
      std::string dir = numbered("d", d);
      fill_random_dir(scratch, dir, rng);
      dirs.push_back(scratch / dir);
      if (rng() % 3 == 0) dirs.push_back(scratch / (dir + "/"));
    }
    expect_scan_matches_plain(dirs, {"a", "b", "c", "gtk", "gtk-uninstalled", "x.qx", "x", "FOO",
                                     "lib-1.0", "z", "dup", "quarnix", "e f", "none"});
  }
}

// The listing's type decides without a system call; links and unknown types
// are followed.
TEST(PackageIndexScan, EntryTypeFromTheListing) {
  TempDir scratch;
  std::string file = scratch.write("file.qx", "");
  std::string dir = scratch.mkdir("dir.qx");
  std::string to_file = scratch / "to-file.qx";
  std::string dangling = scratch / "dangling.qx";
  fs::create_symlink(file, to_file);
  fs::create_symlink(scratch / "missing", dangling);
  struct Case {
    unsigned char type;
    std::string path;
    bool regular;
  } cases[] = {
      {DT_REG, file, true},          {DT_REG, scratch / "gone.qx", true},
      {DT_DIR, dir, false},          {DT_DIR, file, false},
      {DT_FIFO, file, false},        {DT_LNK, to_file, true},
      {DT_LNK, dangling, false},     {DT_UNKNOWN, file, true},
      {DT_UNKNOWN, dir, false},      {DT_UNKNOWN, dangling, false},
      {DT_UNKNOWN, to_file, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_regular_entry(c.type, c.path), c.regular)
        << static_cast<int>(c.type) << " " << c.path;
  }
}

TEST(PackageIndexScan, ManyEntriesInOneDirectory) {
  TempDir scratch;
  for (int i = 0; i < 3000; ++i) {
    scratch.write("many/p" + std::to_string(i) + ".qx", "");
    if (i % 7 == 0) scratch.write("late/p" + std::to_string(i) + ".qx", "");
  }
  scratch.write("late/q.qx", "");
  std::vector<std::string> probes{"q", "p", "p3000"};
  for (int i = 0; i < 3000; i += 13) probes.push_back(numbered("p", i));
  expect_scan_matches_plain({scratch / "many", scratch / "late"}, probes);
}

}  // namespace
