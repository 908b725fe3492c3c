// Whether a call comes from the application's own page: the main window
// showing an https page on the start address's host.
#pragma once

#include <optional>
#include <string_view>

#include "shell/backend.h"
#include "util/url.h"

namespace kovel::shell {

bool own_page_check(const Backend& backend, std::string_view window_label);

// The page the window shows when it is an https page on the start
// address's host, whatever the window.
std::optional<url::Url> start_host_page(const Backend& backend, std::string_view window_label);

}  // namespace kovel::shell
