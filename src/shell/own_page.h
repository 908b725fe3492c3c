// Whether a call comes from the application's own page: the main window
// showing an https page on the start address's host.
#pragma once

#include <string_view>

#include "shell/backend.h"

namespace kovel::shell {

bool own_page_check(const Backend& backend, std::string_view window_label);

}  // namespace kovel::shell
