// The initialization scripts of the program's windows: the page globals,
// then (for the main and panel windows) the page-script block.
#pragma once

#include <string>
#include <string_view>

namespace kovel::app {

// window.__KV_LANG="fa";  — nothing after it.
std::string splash_script(std::string_view installer_language);

// __KV_PANEL_URL, __KV_BOOT_LANG and __KV_SHELL_GATE, a line each, then the block.
std::string main_script(std::string_view start_address, std::string_view installer_language);

// __KV_PANEL_URL alone, then the block.
std::string panel_script(std::string_view panel_address);

}  // namespace kovel::app
