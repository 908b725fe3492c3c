// The origin of the pages that the shell serves itself from its embedded assets.
#pragma once

#include <string>
#include <string_view>

#include "util/url.h"

namespace kovel::config {

inline constexpr std::string_view local_scheme = "kovel-local";
inline constexpr std::string_view local_host = "localhost";

// "splash.html" -> "kovel-local://localhost/splash.html"
std::string local_page_address(std::string_view page);

// Only the shell's own scheme counts: an http(s) address on a loopback name
// is served by whatever listens there, not by the shell.
bool is_local_page(const url::Url& page);

}  // namespace kovel::config
