// Opening another page of the platform: in a panel window of this process,
// or in a second instance of the program.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::app {

std::span<const shell::CommandSpec> panel_window_commands();

// The product name in Persian script: the title of a panel window that asks for none.
inline constexpr std::string_view default_window_title = "کوول";

// "kovel-game" unless the wanted label keeps at least one of A-Z a-z 0-9 _ -; at most 48 kept.
std::string clean_window_label(std::optional<std::string_view> wanted);

}  // namespace kovel::app
