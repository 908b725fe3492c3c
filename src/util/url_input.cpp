// Input clean-up before parsing: trimming, tab and newline removal, and one
// U+FFFD per maximal ill-formed UTF-8 subpart, as the WHATWG decoder does.
#include "util/url_detail.h"
#include "util/utf8.h"

namespace kovel::url::detail {
namespace {

// Works on the caller's own bytes for as long as nothing inside the trimmed text needs changing,
// and copies into storage only from the first tab, newline or ill-formed sequence onwards.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
// The cast matters where char is signed: bytes from 0x80 up would be negative and get trimmed as
// controls.
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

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
    const utf8::Sequence sequence = utf8::read_sequence(input.substr(clean_length));
    if (!sequence.well_formed) break;
    clean_length += sequence.bytes;
  }
  if (clean_length == input.size()) return input;

  storage.clear();
  storage.reserve(input.size() + replacement_character.size());
  // The scan has already checked this prefix, so it is copied whole. For "ab", a tab and "cd",
  // clean_length is 2 and the loop below starts at the tab.
  storage.append(input, 0, clean_length);
  for (std::size_t i = clean_length; i < input.size();) {
    const utf8::Sequence sequence = utf8::read_sequence(input.substr(i));
    if (!sequence.well_formed)
      storage += replacement_character;
    else if (!is_tab_or_newline(input[i]))
      storage.append(input, i, sequence.bytes);
    i += sequence.bytes;
  }
  return storage;
}

}  // namespace kovel::url::detail
