// Character-level views of UTF-8 text: counting Unicode scalar values and
// telling Unicode white space (the White_Space property) apart. Builds on
// util/utf8's sequence reader; an ill-formed sequence counts as one
// character that is not white space.
#pragma once

#include <cstddef>
#include <string_view>

namespace kovel {

bool is_white_space(char32_t character);

// How many characters text holds.
std::size_t character_count(std::string_view text);

// The first max_characters characters of text, or all of it when shorter.
std::string_view first_characters(std::string_view text, std::size_t max_characters);

// Text without white space at either end.
std::string_view trim_white_space(std::string_view text);

// The last run of characters that are not white space; empty when there is none.
std::string_view last_word(std::string_view text);

}  // namespace kovel
