#include "util/unicode_text.h"

#include "util/utf8.h"

namespace kovel {
namespace {

struct Character {
  char32_t value;
  std::size_t bytes;
};

// The character at the start of a non-empty text.
Character read_character(std::string_view text) {
  const utf8::Sequence sequence = utf8::read_sequence(text);
  if (!sequence.well_formed) return {U'\uFFFD', sequence.bytes};
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
  static constexpr char32_t lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = byte(0) & lead_bits[sequence.bytes];
  for (std::size_t i = 1; i < sequence.bytes; ++i) value = (value << 6) | (byte(i) & 0x3F);
  return {value, sequence.bytes};
}

// Calls visit(offset, character) for every character in order.
template <class Visit>
void for_each_character(std::string_view text, Visit visit) {
  for (std::size_t offset = 0; offset < text.size();) {
    const Character character = read_character(text.substr(offset));
    visit(offset, character);
    offset += character.bytes;
  }
}

}  // namespace

bool is_white_space(char32_t character) {
  switch (character) {
    case U'\u0020':
    case U'\u0085':
    case U'\u00A0':
    case U'\u1680':
    case U'\u2028':
    case U'\u2029':
    case U'\u202F':
    case U'\u205F':
    case U'\u3000':
      return true;
    default:
      return (character >= U'\u0009' && character <= U'\u000D') || (character >= U'\u2000' && character <= U'\u200A');
  }
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for_each_character(text, [&](std::size_t, Character) { ++count; });
  return count;
}

std::string_view first_characters(std::string_view text, std::size_t max_characters) {
  std::size_t offset = 0;
  for (; max_characters > 0 && offset < text.size(); --max_characters)
    offset += read_character(text.substr(offset)).bytes;
  return text.substr(0, offset);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = text.size(), end = 0;
  for_each_character(text, [&](std::size_t offset, Character character) {
    if (is_white_space(character.value)) return;
    if (begin == text.size()) begin = offset;
    end = offset + character.bytes;
  });
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::string_view last_word(std::string_view text) {
  std::size_t begin = 0, end = 0;
  bool in_word = false;
  for_each_character(text, [&](std::size_t offset, Character character) {
    const bool space = is_white_space(character.value);
    if (!space && !in_word) begin = offset;
    if (!space) end = offset + character.bytes;
    in_word = !space;
  });
  return text.substr(begin, end - begin);
}

}  // namespace kovel
