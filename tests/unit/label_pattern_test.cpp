/*
 * Runs a table of patterns and labels through LabelPattern: a star takes any run of characters,
 * even an empty one, and all else must match exactly, case included.
 */
#include <gtest/gtest.h>

#include "config/label_pattern.h"

namespace kovel::config {
namespace {

TEST(LabelPattern, MatchesTheWholeLabelWithStarsAsAnyRun) {
  struct Case {
    std::string_view pattern, label;
    bool matches;
  };
  // In `a*a` the two letters need a character each, so "a" fails. `a*bc*bc` matches "abcbc" only
  // if the first star takes nothing; running on to the last "bc" would leave none for the second.
  const Case cases[] = {
      {"main", "main", true},   {"main", "mainx", false},   {"main", "", false},    {"main", "MAIN", false},
      {"a-*", "a-", true},      {"a-*", "a-b-c", true},     {"a-*", "a", false},    {"*", "", true},
      {"*", "anything", true},  {"*-x", "a-x", true},       {"*-x", "a-xy", false}, {"a*b*c", "abc", true},
      {"a*b*c", "aXbYc", true}, {"a*b*c", "acb", false},    {"a*a", "a", false},    {"a*a", "aa", true},
      {"**", "x", true},        {"a*bc*bc", "abcbc", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LabelPattern(std::string(c.pattern)).matches(c.label), c.matches) << c.pattern << " ~ " << c.label;
}

}  // namespace
}  // namespace kovel::config
