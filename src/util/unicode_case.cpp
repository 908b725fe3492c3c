#include "util/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kovel {

std::string lower_case(std::string_view text) {
  icu::UnicodeString characters =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  characters.toLower(icu::Locale::getRoot());
  std::string lowered;
  characters.toUTF8String(lowered);
  return lowered;
}

}  // namespace kovel
