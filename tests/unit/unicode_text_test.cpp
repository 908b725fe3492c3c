// Counting characters and finding white space in UTF-8 text.
#include <gtest/gtest.h>

#include "util/unicode_text.h"

namespace kovel {
namespace {

TEST(UnicodeText, CountsScalarValuesNotBytes) {
  const std::tuple<std::string_view, std::size_t, std::string_view> cases[] = {
      {"abc", 2, "ab"},
      {"abc", 5, "abc"},
      {"سلام", 2, "سل"},
      {"😀😀x", 2, "😀😀"},
      {"a\xFF\xE2\x82z", 3, "a\xFF\xE2\x82"},  // each ill-formed piece counts as one
      {"", 3, ""},
      {"abc", 0, ""},
  };
  for (const auto& [text, count, first] : cases) EXPECT_EQ(first_characters(text, count), first) << text;
}

TEST(UnicodeText, TrimsAndSplitsOnUnicodeWhiteSpace) {
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      // text, trimmed, last word
      {"  a b  ", "a b", "b"},
      {"\t\n\v\f\r x \r\n", "x", "x"},
      {"\u00A0\u3000word\u2003\u202F", "word", "word"},
      {"one\u205Ftwo\u0085", "one\u205Ftwo", "two"},
      {"\u200Bzero-width\u200B", "\u200Bzero-width\u200B", "\u200Bzero-width\u200B"},  // not white space
      {"    REG_SZ    1065\r\n\r\n", "REG_SZ    1065", "1065"},
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const auto& [text, trimmed, last] : cases) {
    EXPECT_EQ(trim_white_space(text), trimmed) << text;
    EXPECT_EQ(last_word(text), last) << text;
  }
}

}  // namespace
}  // namespace kovel
