// Whether a call comes from the application's own page: the main window
// showing an https page of the start address's origin. Judged on the page
// that made the call (the one admission judged), never on an address the
// window is still loading.
#pragma once

#include <optional>
#include <string_view>

#include "config/access_table.h"
#include "shell/command.h"
#include "util/url.h"

namespace kovel::shell {

// The window that shows the application's own page: the program's main window.
inline constexpr std::string_view own_page_window = "main";

bool own_page_check(const CommandContext& context);
bool own_page_check(std::string_view window_label, const config::CallOrigin& calling_page);

// The calling page when it is an https page of the start address's origin
// (scheme, host and the default port), whatever the window.
std::optional<url::Url> start_origin_page(const config::CallOrigin& calling_page);

}  // namespace kovel::shell
