/*
 * Expects 1.0 to order before 1.0.1, shown by a negative result.
 */
#include "version.h"

#include <gtest/gtest.h>

TEST(CompareVersions, Smoke) { EXPECT_LT(compare_versions("1.0", "1.0.1"), 0); }
