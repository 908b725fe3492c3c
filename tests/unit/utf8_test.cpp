/*
 * Checks replace_invalid, is_valid and truncate on short byte strings; one table serves the first
 * two, since a string is valid exactly when replacing leaves it unchanged.
 */
#include <gtest/gtest.h>

#include "util/utf8.h"

namespace kovel::utf8 {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

TEST(Utf8, ReplacesEachMaximalIllFormedSubpartOnce) {
  const auto r = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += replacement;
    return out;
  };
  // Some literals are split in two because a hex escape would swallow a following a or b as
  // another digit.
  const std::pair<std::string_view, std::string> cases[] = {
      {"plain", "plain"},
      {"\xD8\xAA\xD8\xA8\xD9\x88", "\xD8\xAA\xD8\xA8\xD9\x88"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r(1) + "b"},
      {"\xC0\xAF", r(2)},          // overlong
      {"\xE0\x80\xAF", r(3)},      // overlong three-byte
      {"\xED\xA0\x80", r(3)},      // surrogate
      {"\xF4\x90\x80\x80", r(4)},  // past U+10FFFF
      {"\xE2\x82", r(1)},          // truncated: one replacement
      {"\xF0\x9F\x98", r(1)},
      {"\xE2\x82"
       "a",
       r(1) + "a"},
      {"\x80\x80", r(2)},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(replace_invalid(input), expected);
    EXPECT_EQ(is_valid(input), input == expected);
  }
}

TEST(Utf8, TruncatesOnACharacterBoundary) {
  // The characters take 1, 2 and 4 bytes, so limits of 2 and 6 fall inside one, and that character
  // is dropped whole.
  const std::string_view text = "a\xD8\xAA\xF0\x9F\x98\x80";
  EXPECT_EQ(truncate(text, 100), text);
  EXPECT_EQ(truncate(text, 2), "a");
  EXPECT_EQ(truncate(text, 3), "a\xD8\xAA");
  EXPECT_EQ(truncate(text, 6), "a\xD8\xAA");
  EXPECT_EQ(truncate(text, 0), "");
}

}  // namespace
}  // namespace kovel::utf8
