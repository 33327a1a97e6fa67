// Names for the cases of parameterised tests, made from each case's own
// label, so that gtest and ctest list them as Group/Suite.Test/Label, short
// and the same in every build:
//   INSTANTIATE_TEST_SUITE_P(Group, Suite, testing::ValuesIn(cases), CaseLabel());
#pragma once

#include <string>
#include <string_view>

// The text as a test name: every byte but a letter or a digit becomes '_'
// (gtest allows nothing else), and an empty text is "Empty".
inline std::string test_name_of(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  for (char c : text) {
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += kept ? c : '_';
  }
  return name;
}

// A name generator for cases that carry a label member.
struct CaseLabel {
  template <class Info>
  std::string operator()(const Info& info) const {
    return test_name_of(info.param.label);
  }
};
