// Numbers in the text outside programs print, read the same in every
// locale: GTK sets the process's numeric locale, which would make a
// decimal point unreadable to strtod.
#pragma once

#include <optional>
#include <string_view>

namespace kovel::system_monitor {

// A decimal number between optional white space: a sign, digits with an
// optional fraction and exponent, or inf, infinity or nan in any case.
// Nothing for anything else ("[N/A]", "12%", "0x10", "nan(1)", "").
// Too large a magnitude gives an infinity, too small a zero.
std::optional<double> parse_number(std::string_view text);

}  // namespace kovel::system_monitor
