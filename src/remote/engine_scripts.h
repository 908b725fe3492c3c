// The PowerShell scripts that start the engine elevated. Every value in a
// script is a PowerShell single-quoted literal, so no path or password can
// end it early and change what the script does.
#pragma once

#include <string>
#include <string_view>

namespace kovel::remote {

// text between single quotes, each quote character (the apostrophe and the
// typographic U+2018 to U+201B, which PowerShell takes for it) doubled.
std::string powershell_literal(std::string_view text);

// text as one argument of a Windows command line: in double quotes, with
// the backslashes before a double quote or the closing quote doubled.
std::string command_line_argument(std::string_view text);

// Installs the engine's service, elevated and hidden, without waiting for it.
std::string install_service_script(std::string_view engine);

// Hands the engine "--password" and the password, elevated and hidden, and waits for it.
std::string set_password_script(std::string_view engine, std::string_view password);

}  // namespace kovel::remote
