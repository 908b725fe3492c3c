// The JavaScript the shell puts into pages: its own bridge, and the block of
// scripts that make the platform's pages work in a desktop window. The
// scripts are the .js files of page-scripts/, embedded when the program is
// built; here they only get their per-build and per-page values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovel::page_scripts {

// The shell's bridge, the page interface, and its relay to the shell for one
// page, with the page's key and the shell's limit on a call's texts in place.
std::string_view bridge_script();
std::string bridge_relay_script(std::string_view key, std::size_t payload_limit);
// What follows the bridge: the built-in command groups of the global page API
// object, and the drag regions that move and maximise the window.
std::string_view page_api_script();
std::string_view drag_region_script();

// The page-script block: desktop bridge, scope guard, app-store bridge,
// app-ready signal, in that order, with the platform domain in place.
const std::string& block();

// A JavaScript string literal whose value is exactly `text` (UTF-8; an
// ill-formed sequence stands for U+FFFD). A backslash goes before " and \;
// tab, carriage return, line feed and NUL are written \t, \r, \n and \0;
// "<" and every other control or unprintable character are written \u{hex},
// so the literal holds no line terminator and no "</script".
std::string js_string(std::string_view text);

}  // namespace kovel::page_scripts
