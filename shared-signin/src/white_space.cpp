#include "shared-signin/src/white_space.h"

#include <algorithm>
#include <array>

namespace kovel::signin {
namespace {

// Every character with the White_Space property, UTF-8 encoded.
constexpr std::array<std::string_view, 25> white_space_characters = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  const auto leading = [&] {
    return std::find_if(white_space_characters.begin(), white_space_characters.end(),
                        [&](std::string_view space) { return text.starts_with(space); });
  };
  const auto trailing = [&] {
    return std::find_if(white_space_characters.begin(), white_space_characters.end(),
                        [&](std::string_view space) { return text.ends_with(space); });
  };
  for (auto found = leading(); found != white_space_characters.end(); found = leading())
    text.remove_prefix(found->size());
  for (auto found = trailing(); found != white_space_characters.end(); found = trailing())
    text.remove_suffix(found->size());
  return text;
}

}  // namespace kovel::signin
