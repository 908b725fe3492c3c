// The program's main window: it shows the application's own page, and
// closing it ends the program.
#pragma once

#include <string_view>

#include "shell/own_page.h"

namespace kovel::app {

inline constexpr std::string_view main_window_label = shell::own_page_window;

}  // namespace kovel::app
