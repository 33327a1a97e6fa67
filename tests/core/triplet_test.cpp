// Target names: the triplet form, its normal form (GNU's and Rust's
// spellings of one machine are one target), the names a target file may
// have, and the target a program name selects.
#include "triplet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Also used for program names, where normal holds the target expected from the name, or nothing
// for the plain tool.
struct NameCase {
  std::string name;
  std::optional<std::string> normal;  // nothing: not of triplet form
};

TEST(Triplet, NormalFormDropsAVendorThatCarriesNothing) {
  // In this table a second field of unknown or pc is dropped when at least three fields are
  // present, while w64, apple, none and ibm stay. So wasm32-unknown-unknown loses one unknown and
  // becomes wasm32-unknown, which has two fields and would lose nothing more. Names of two to four
  // fields pass; one or five do not.
  const std::vector<NameCase> cases = {
      {"aarch64-linux-gnu", "aarch64-linux-gnu"},
      {"aarch64-unknown-linux-gnu", "aarch64-linux-gnu"},
      {"x86_64-pc-linux-gnu", "x86_64-linux-gnu"},
      {"x86_64-unknown-linux-musl", "x86_64-linux-musl"},
      {"x86_64-pc-windows-msvc", "x86_64-windows-msvc"},
      {"arm-unknown-linux-gnueabihf", "arm-linux-gnueabihf"},
      {"x86_64-w64-mingw32", "x86_64-w64-mingw32"},
      {"aarch64-apple-darwin", "aarch64-apple-darwin"},
      {"arm-none-eabi", "arm-none-eabi"},
      {"riscv64gc-unknown-linux-gnu", "riscv64gc-linux-gnu"},
      {"powerpc-ibm-aix7.2.0.0", "powerpc-ibm-aix7.2.0.0"},
      {"x86_64-unknown-linux", "x86_64-linux"},
      // Two fields have no vendor to drop.
      {"wasm32-wasi", "wasm32-wasi"},
      {"i686-unknown", "i686-unknown"},
      {"wasm32-unknown-unknown", "wasm32-unknown"},
      // Only the second field is a vendor.
      {"aarch64-linux-unknown", "aarch64-linux-unknown"},
      // Not of triplet form.
      {"", std::nullopt},
      {"aarch64", std::nullopt},
      {"a-b-c-d-e", std::nullopt},
      {"aarch64--linux-gnu", std::nullopt},
      {"-linux-gnu", std::nullopt},
      {"aarch64-linux-", std::nullopt},
      {"64bit-linux-gnu", std::nullopt},
      {"aarch64-linux/gnu", std::nullopt},
      {"../../etc-passwd", std::nullopt},
      {"aarch64-linux gnu", std::nullopt},
      {"arm+v7-linux-gnu", std::nullopt},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalize_triplet(c.name), c.normal);
    // Both functions must agree on each name: is_triplet is true exactly where normalize_triplet
    // gives a result.
    EXPECT_EQ(is_triplet(c.name), c.normal.has_value());
  }
}

TEST(Triplet, TargetNamesAreSafeFileNames) {
  for (const char* name : {"myboard", "aarch64-linux-gnu", "board_v2.1", "x+y", "a"}) {
    EXPECT_TRUE(is_target_name(name)) << name;
  }
  // Path separators of either kind, a leading dot or dash, a blank and a letter outside ASCII are
  // refused; the first loop shows that dots, underscores and plus signs inside a name are
  // accepted.
  for (const char* name : {"", ".hidden", "-option", "a/b", "../x", "a b", "a\\b", "é"}) {
    EXPECT_FALSE(is_target_name(name)) << name;
  }
}

TEST(Triplet, CanonicalNameIsTheNormalFormOrTheNameItself) {
  EXPECT_EQ(canonical_target_name("aarch64-unknown-linux-gnu"), "aarch64-linux-gnu");
  EXPECT_EQ(canonical_target_name("myboard"), "myboard");
  // The plus sign keeps this from being of triplet form, yet it is a valid target name, so it
  // comes back unchanged.
  EXPECT_EQ(canonical_target_name("my-board+1"), "my-board+1");
  EXPECT_EQ(canonical_target_name("a/b"), std::nullopt);
  EXPECT_EQ(canonical_target_name(""), std::nullopt);
}

TEST(Triplet, ProgramNameSelectsATargetOnlyInFrontOfTheToolName) {
  // The directory part goes first: aarch64-linux-gnu/quarnix is the plain tool in a directory of
  // that name. What stands before -quarnix must then be of triplet form.
  const std::vector<NameCase> cases = {
      {"aarch64-linux-gnu-quarnix", "aarch64-linux-gnu"},
      {"/usr/bin/aarch64-linux-gnu-quarnix", "aarch64-linux-gnu"},
      {"./aarch64-unknown-linux-gnu-quarnix", "aarch64-linux-gnu"},
      {"quarnix", std::nullopt},
      {"/usr/bin/quarnix", std::nullopt},
      {"-quarnix", std::nullopt},
      {"my-quarnix", std::nullopt},  // "my" is no triplet: the plain tool
      {"aarch64-linux-gnu-quarnix2", std::nullopt},
      {"aarch64-linux-gnuquarnix", std::nullopt},
      {"aarch64-linux-gnu/quarnix", std::nullopt},
      {"", std::nullopt},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(target_of_program_name(c.name), c.normal);
  }
  // The second argument names another tool, so the suffix to cut is -quarnix-lint.
  EXPECT_EQ(target_of_program_name("arm-none-eabi-quarnix-lint", "quarnix-lint"), "arm-none-eabi");
}

}  // namespace
