#include "util/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace kovel {
namespace {

icu::UnicodeString from_utf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& characters) {
  std::string text;
  characters.toUTF8String(text);
  return text;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lowering and folding agree with the ASCII mapping on ASCII text, the
// bulk of file names; this spares ICU's conversions there.
std::string ascii_lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

}  // namespace

std::string lower_case(std::string_view text) {
  if (is_ascii(text)) return ascii_lowered(text);
  icu::UnicodeString characters = from_utf8(text);
  characters.toLower(icu::Locale::getRoot());
  return to_utf8(characters);
}

std::string fold_case(std::string_view text) {
  if (is_ascii(text)) return ascii_lowered(text);
  icu::UnicodeString characters = from_utf8(text);
  characters.foldCase(U_FOLD_CASE_DEFAULT);
  return to_utf8(characters);
}

}  // namespace kovel
