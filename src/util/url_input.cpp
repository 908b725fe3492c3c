// Input clean-up before parsing, and UTF-8 well-formedness as the WHATWG
// decoder sees it (one U+FFFD per maximal ill-formed subpart).
#include "util/url_detail.h"

namespace kovel::url::detail {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed sequence at text[i] (positive), or minus the
// length of the ill-formed part that one U+FFFD replaces.
int sequence_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  int needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return -1;
  }
  for (int seen = 1; seen <= needed; ++seen) {
    if (i + seen >= text.size()) return -seen;
    const auto byte = static_cast<unsigned char>(text[i + seen]);
    if (byte < lower || byte > upper) return -seen;
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const int length = sequence_length(text, i);
    if (length < 0) return false;
    i += length;
  }
  return true;
}

std::string_view clean_input(std::string_view input, std::string& storage) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);

  std::size_t clean_length = 0;
  while (clean_length < input.size()) {
    const char c = input[clean_length];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (is_tab_or_newline(c)) break;
      ++clean_length;
      continue;
    }
    const int length = sequence_length(input, clean_length);
    if (length < 0) break;
    clean_length += length;
  }
  if (clean_length == input.size()) return input;

  storage.clear();
  storage.reserve(input.size() + replacement_character.size());
  storage.append(input, 0, clean_length);
  for (std::size_t i = clean_length; i < input.size();) {
    const int length = sequence_length(input, i);
    if (length < 0) {
      storage += replacement_character;
      i += -length;
    } else {
      if (!is_tab_or_newline(input[i])) storage.append(input, i, length);
      i += length;
    }
  }
  return storage;
}

}  // namespace kovel::url::detail
