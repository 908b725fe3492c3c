// The user's interface language, read as the C library's message catalogues
// choose it: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG.
#pragma once

#include <string>
#include <string_view>

namespace kovel::platform {

// The first language named, such as "fa_IR.UTF-8"; empty when none is set.
std::string user_interface_language();

// The primary language subtag, lower-cased: "fa_IR.UTF-8" -> "fa".
std::string primary_language(std::string_view locale);

}  // namespace kovel::platform
