#include "main/page_globals.h"

#include <fmt/format.h>

#include "page_scripts/page_scripts.h"

namespace kovel::app {

using page_scripts::js_string;

std::string splash_script(std::string_view installer_language) {
  return fmt::format("window.__KV_LANG={};", js_string(installer_language));
}

std::string main_script(std::string_view start_address, std::string_view installer_language) {
  return fmt::format("window.__KV_PANEL_URL={};\nwindow.__KV_BOOT_LANG={};\nwindow.__KV_SHELL_GATE=false;\n{}",
                     js_string(start_address), js_string(installer_language), page_scripts::block());
}

std::string panel_script(std::string_view panel_address) {
  return fmt::format("window.__KV_PANEL_URL={};\n{}", js_string(panel_address), page_scripts::block());
}

}  // namespace kovel::app
