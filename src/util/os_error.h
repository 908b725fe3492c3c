// The text an answer carries when an operating-system call fails.
#pragma once

#include <string>
#include <string_view>

namespace kovel {

// The system's message for the code, then " (os error N)".
std::string os_error_text(int code);

// What an outside program that is found nowhere gives instead.
inline constexpr std::string_view program_not_found = "program not found";

}  // namespace kovel
