// The page the main window shows in place of a platform page it cannot load;
// it goes back to the start address every 10 seconds and on its button.
#pragma once

#include <string>
#include <string_view>

#include "shell/backend.h"

namespace kovel::app {

// "&" first, then "<", ">" and the double quote; the single quote stays.
std::string html_escape(std::string_view text);

std::string offline_page(std::string_view display_name, shell::WebErrorStatus web_error_status,
                         std::string_view retry_address);

// Shows the offline page in the main window on every failed load but a cancelled one.
void attach_offline_page(shell::Backend& backend, std::string display_name, std::string retry_address);

}  // namespace kovel::app
