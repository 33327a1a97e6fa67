#include "version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int sign(int value) {
  return (value > 0) - (value < 0);
}

struct OrderCase {
  std::string a;
  std::string b;
  int expected;  // sign of compare_versions(a, b)
};

// Each row is also checked with the operands swapped: non-zero results flip
// their sign, zero stays zero.
const std::vector<OrderCase> kOrderCases = {
    {"1.0", "1.0", 0},        // identical
    {"1.0", "1.0.1", -1},     // a runs out first
    {"1.0", "1.0.0", -1},     // a runs out first, although the rest is a zero
    {"1.0a", "1.0", 1},       // letter left over
    {"1.0-rc1", "1.0", 1},    // suffix left over
    {"1.0~rc1", "1.0", 1},    // tilde is an ordinary separator
    {"1.0", "1.0.", -1},      // a trailing separator is left over
    {"1.0.", "1.0-", 0},      // only trailing separators differ
    {"2.10", "2.9", 1},       // longer digit run
    {"1.9", "1.10", -1},      // shorter digit run
    {"2.0", "10", -1},        // first segments 2 and 10
    {"1.01", "1.1", 0},       // leading zeros dropped
    {"007", "7", 0},          // leading zeros dropped
    {"0", "00", 0},           // both segments become empty
    {"1.0", "1_0", 0},        // separators are interchangeable
    {"1..0", "1.0", 0},       // a run of separators is one boundary
    {"1a", "1.a", 0},         // no separator needed between segments
    {".1", "1", 0},           // leading separators are skipped
    {"1.0", "1.a", 1},        // numeric against alphabetic
    {"1.a", "1.0", -1},       // alphabetic against numeric
    {"abc", "abd", -1},       // byte order of letters
    {"1.0B", "1.0a", -1},     // upper case before lower case
    {"", "0", -1},            // empty against non-empty
    {"", ".", -1},            // empty against a separator
    {"1\xe9\x32", "1.2", 0},  // bytes from 0x80 up are separators
    {"1\xe9", "1", 1},        // ... and still count when left over
    {"Z", "a", -1},           // 'Z' sorts before 'a'
    {"1.2.3", "1.2.3a", -1},  // letters after the last digit run
    {"0.28", "0.3", 1},       // segments are numbers, not decimal fractions
};

TEST(CompareVersions, WorkedOrderInBothArgumentOrders) {
  for (const OrderCase& c : kOrderCases) {
    EXPECT_EQ(sign(compare_versions(c.a.c_str(), c.b.c_str())), c.expected)
        << "'" << c.a << "' vs '" << c.b << "'";
    EXPECT_EQ(sign(compare_versions(c.b.c_str(), c.a.c_str())), -c.expected)
        << "'" << c.b << "' vs '" << c.a << "'";
  }
}

TEST(CompareVersions, SeparatorOnlyStringsAreEqual) {
  for (const char* v : {"", ".", "...", "-_~+ ", "\xff\x80"}) {
    EXPECT_EQ(compare_versions(v, v), 0) << "'" << v << "'";
  }
  // Not identical, but both run out of segments at once.
  EXPECT_EQ(compare_versions("...", "-"), 0);
  EXPECT_EQ(compare_versions("1.", "1-"), 0);
}

TEST(CompareVersions, TrailingSeparatorMakesVersionNewer) {
  for (std::string v : {"1", "1.0", "1.0a", "abc", "2.10-rc1"}) {
    for (const char* separator : {".", "-", "~", " "}) {
      std::string longer = v + separator;
      EXPECT_GT(compare_versions(longer.c_str(), v.c_str()), 0) << "'" << longer << "'";
      EXPECT_LT(compare_versions(v.c_str(), longer.c_str()), 0) << "'" << longer << "'";
    }
  }
}

TEST(CompareVersions, LongDigitRunsCompareExactly) {
  const std::string nines(300, '9');
  const std::string power_of_ten = "1" + std::string(300, '0');
  const std::string padded_one = std::string(400, '0') + "1";
  const std::string long_a = std::string(500, '7') + "1";
  const std::string long_b = std::string(500, '7') + "2";
  const std::vector<OrderCase> cases = {
      {power_of_ten, nines, 1},         {padded_one, "1", 0},
      {"1." + padded_one, "1.1", 0},    {long_a, long_b, -1},
      {"18446744073709551616", "0", 1},  // 2^64, which wraps to 0 in 64 bits
      {"4294967296", "0", 1},            // 2^32, which wraps to 0 in 32 bits
      {"18446744073709551617", "1", 1}, {nines + ".1", nines + ".2", -1},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(sign(compare_versions(c.a.c_str(), c.b.c_str())), c.expected)
        << c.a.size() << "-byte '" << c.a.substr(0, 24) << "...' vs '" << c.b.substr(0, 24)
        << "...'";
    EXPECT_EQ(sign(compare_versions(c.b.c_str(), c.a.c_str())), -c.expected);
  }
}

struct TestCase {
  const char* a;
  const char* b;
  // Expected version_test result for CMP_LT, CMP_GT, CMP_LE, CMP_GE, CMP_EQ, CMP_NE.
  bool lt, gt, le, ge, eq, ne;
};

TEST(VersionTest, EveryOperatorAgainstOlderEqualAndNewer) {
  const std::vector<TestCase> cases = {
      // a older than b
      {"1.0", "1.0a", true, false, true, false, false, true},
      {"1.9", "1.10", true, false, true, false, false, true},
      // equal by the segment rules
      {"1.0", "1.0", false, false, true, true, true, false},
      {"1.01", "1.1", false, false, true, true, true, false},
      // a newer than b
      {"2.0", "1.99", false, true, false, true, false, true},
      {"1.0", "1.a", false, true, false, true, false, true},
  };
  for (const TestCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.a + "' vs '" + c.b + "'");
    EXPECT_EQ(version_test(CMP_LT, c.a, c.b), c.lt);
    EXPECT_EQ(version_test(CMP_GT, c.a, c.b), c.gt);
    EXPECT_EQ(version_test(CMP_LE, c.a, c.b), c.le);
    EXPECT_EQ(version_test(CMP_GE, c.a, c.b), c.ge);
    EXPECT_EQ(version_test(CMP_EQ, c.a, c.b), c.eq);
    EXPECT_EQ(version_test(CMP_NE, c.a, c.b), c.ne);
    EXPECT_TRUE(version_test(CMP_ANY, c.a, c.b));
  }
}

TEST(VersionTest, AnyHoldsWithoutWantedVersion) {
  for (const char* a : {"", "0", "1.0", "abc"}) {
    EXPECT_TRUE(version_test(CMP_ANY, a, nullptr)) << "'" << a << "'";
  }
}

TEST(ComparisonToStr, TextOfEveryOperator) {
  const std::vector<std::pair<Comparison, std::string>> texts = {
      {CMP_LT, "<"}, {CMP_GT, ">"},  {CMP_LE, "<="},     {CMP_GE, ">="},
      {CMP_EQ, "="}, {CMP_NE, "!="}, {CMP_ANY, "(any)"},
  };
  for (const auto& [comparison, text] : texts) {
    const char* first = comparison_to_str(comparison);
    EXPECT_EQ(first, text);
    EXPECT_EQ(comparison_to_str(comparison), first) << "a new text on the second call";
  }
}

}  // namespace
