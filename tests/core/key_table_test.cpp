// The flat table of borrowed keys against std::unordered_map over seeded
// insertions, replacements (which move the key's view to a new string) and
// lookups, across its growth.
#include "key_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <unordered_map>

namespace {

TEST(KeyTable, MatchesAnUnorderedMap) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    KeyTable<int> table(seed % 3 == 0 ? 0 : rng() % 50);
    std::unordered_map<std::string, int> plain;
    // The table borrows its keys: every key it was given stays alive here.
    std::deque<std::string> keys;
    int operations = static_cast<int>(rng() % 2000);
    for (int i = 0; i < operations; ++i) {
      std::string text = std::to_string(rng() % (1 + seed * 3));
      if (rng() % 9 == 0) text.clear();
      const std::string& key = keys.emplace_back(text);
      switch (rng() % 3) {
        case 0: {
          auto [stored, added] = table.insert(key, i);
          auto [it, plain_added] = plain.emplace(text, i);
          ASSERT_EQ(added, plain_added) << text;
          ASSERT_EQ(*stored, it->second) << text;
          break;
        }
        case 1:
          table.assign(key, i);
          plain[text] = i;
          break;
        default: {
          int* found = table.find(text);
          auto it = plain.find(text);
          ASSERT_EQ(found != nullptr, it != plain.end()) << text;
          if (found) {
            ASSERT_EQ(*found, it->second) << text;
          }
        }
      }
      ASSERT_EQ(table.size(), plain.size());
    }
    for (const auto& [text, value] : plain) {
      int* found = table.find(text);
      ASSERT_NE(found, nullptr) << text;
      EXPECT_EQ(*found, value) << text;
    }
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find("1"), nullptr);
  }
}

}  // namespace
