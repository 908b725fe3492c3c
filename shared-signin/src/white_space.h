// Trimming by the Unicode White_Space property, as the sign-in rules trim
// the marker's text and page addresses.
#pragma once

#include <string_view>

namespace kovel::signin {

// `text` (UTF-8) without white-space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace kovel::signin
