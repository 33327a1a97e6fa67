// The rules of the house between the wings, read off the sources: the core
// includes nothing of the programs, the programs nothing of each other, and
// the core's reading layer nothing of what knows other packages, not even
// through a header it includes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "case_names.h"

namespace {

namespace fs = std::filesystem;

const fs::path source_root = fs::path(QUARNIX_SOURCE_DIR) / "src";

// The files named by the `#include "..."` lines of a source file.
std::vector<std::string> quoted_includes(const fs::path& file) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> names;
  std::ifstream in(file);
  std::string line;
  std::smatch match;
  while (std::getline(in, line)) {
    if (std::regex_search(line, match, include_line)) names.push_back(match[1]);
  }
  return names;
}

std::set<std::string> files_of(const std::string& wing) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(source_root / wing)) {
    std::string ext = entry.path().extension().string();
    if (ext == ".h" || ext == ".cpp") names.insert(entry.path().filename().string());
  }
  return names;
}

struct WingRule {
  std::string label;
  std::string wing;
  std::vector<std::string> may_include;  // wings whose headers it may use
};

class WingIncludes : public testing::TestWithParam<WingRule> {};

// Every quoted include of a wing's file names a header of the wing itself or
// of a wing it may use (the generated build settings count as the core's).
TEST_P(WingIncludes, NameOnlyHeadersOfAllowedWings) {
  const WingRule& rule = GetParam();
  std::set<std::string> allowed = files_of(rule.wing);
  for (const std::string& other : rule.may_include) allowed.merge(files_of(other));
  allowed.insert("build_config.h");
  ASSERT_FALSE(files_of(rule.wing).empty());
  for (const std::string& file : files_of(rule.wing)) {
    for (const std::string& name : quoted_includes(source_root / rule.wing / file)) {
      EXPECT_TRUE(allowed.count(name)) << rule.wing << "/" << file << " includes " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Wings, WingIncludes,
                         testing::Values(WingRule{"core", "core", {}},
                                         WingRule{"quarnix", "quarnix", {"core"}},
                                         WingRule{"lint", "lint", {"core"}}),
                         CaseLabel());

// The headers a core file reaches through its includes, itself excluded.
std::set<std::string> reached_headers(const std::string& file) {
  std::set<std::string> reached;
  std::vector<std::string> pending = {file};
  std::set<std::string> core = files_of("core");
  while (!pending.empty()) {
    std::string next = pending.back();
    pending.pop_back();
    for (const std::string& name : quoted_includes(source_root / "core" / next)) {
      if (core.count(name) && reached.insert(name).second) pending.push_back(name);
    }
  }
  return reached;
}

// Reading a file knows nothing of other packages: the reading layer reaches
// neither the registry, the loader, verification, the closure nor flag
// assembly.
TEST(ReadingLayer, ReachesNothingThatKnowsOtherPackages) {
  const std::vector<std::string> reading_layer = {
      "line_reader",  "substitution", "package_file",
      "parse_buffers", "module_list", "flag_fields"};
  const std::vector<std::string> beyond = {"registry.h", "loader.h", "verify.h", "closure.h",
                                           "flags.h"};
  for (const std::string& stem : reading_layer) {
    for (const char* ext : {".h", ".cpp"}) {
      std::string file = stem + ext;
      ASSERT_TRUE(fs::exists(source_root / "core" / file)) << file;
      std::set<std::string> reached = reached_headers(file);
      for (const std::string& header : beyond) {
        EXPECT_FALSE(reached.count(header)) << file << " reaches " << header;
      }
    }
  }
}

}  // namespace
