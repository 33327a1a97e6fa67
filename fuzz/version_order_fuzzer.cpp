// The version order as properties, over three versions cut from the input
// at NUL bytes: every version equals itself, swapping the operands flips the
// sign, the order is transitive, the operators agree with the sign, and a
// version is older than itself followed by a separator (when it does not end
// in one already) or by a further numeric segment.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ascii.h"
#include "fuzz_support.h"
#include "version.h"

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

int order(const std::string& a, const std::string& b) {
  return sign(compare_versions(a.c_str(), b.c_str()));
}

void check_operators(const std::string& a, const std::string& b) {
  int s = order(a, b);
  bool agrees = version_test(CMP_LT, a.c_str(), b.c_str()) == (s < 0) &&
                version_test(CMP_GT, a.c_str(), b.c_str()) == (s > 0) &&
                version_test(CMP_LE, a.c_str(), b.c_str()) == (s <= 0) &&
                version_test(CMP_GE, a.c_str(), b.c_str()) == (s >= 0) &&
                version_test(CMP_EQ, a.c_str(), b.c_str()) == (s == 0) &&
                version_test(CMP_NE, a.c_str(), b.c_str()) == (s != 0) &&
                version_test(CMP_ANY, a.c_str(), nullptr);
  fuzz::require(agrees, "the operators agree with the order");
}

void check_transitive(const std::string& a, const std::string& b, const std::string& c) {
  int ab = order(a, b);
  int bc = order(b, c);
  if (ab > 0 || bc > 0) return;
  int ac = order(a, c);
  fuzz::require(ac <= 0, "a <= b <= c gives a <= c");
  if (ab < 0 || bc < 0) fuzz::require(ac < 0, "a < b <= c or a <= b < c gives a < c");
}

void check_extensions(const std::string& a) {
  bool ends_in_segment = a.empty() || is_digit(a.back()) || is_letter(a.back());
  if (ends_in_segment) fuzz::require(order(a, a + ".") < 0, "a trailing separator is newer");
  fuzz::require(order(a, a + ".1") < 0, "a further numeric segment is newer");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_quiet_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  std::array<std::string, 3> versions;
  for (std::string& version : versions) version = input.until(std::string_view("\0", 1));
  for (const std::string& a : versions) {
    std::string copy = a;
    fuzz::require(order(a, copy) == 0, "a version equals itself");
    check_extensions(a);
    for (const std::string& b : versions) {
      fuzz::require(order(a, b) == -order(b, a), "swapping the operands flips the sign");
      check_operators(a, b);
      for (const std::string& c : versions) check_transitive(a, b, c);
    }
  }
  return 0;
}
