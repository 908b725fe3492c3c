// The text an answer carries when an operating-system call fails.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel {

// The system's message for the code, then " (os error N)".
std::string os_error_text(int code);

// A failed call's answer with that text.
inline Error os_failure(int code) { return error(os_error_text(code)); }

// What an outside program that is found nowhere gives instead.
inline constexpr std::string_view program_not_found = "program not found";

}  // namespace kovel
