// Whether a call comes from the app-store page: an https page on the start
// address's host whose path is the app store's, in any window of the shell.
#pragma once

#include <string_view>

#include "shell/backend.h"

namespace kovel::bodrin {

bool app_store_page_check(const shell::Backend& backend, std::string_view window_label);

}  // namespace kovel::bodrin
