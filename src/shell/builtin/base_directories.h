// The well-known directories a page may ask for by name, as the user's
// session defines them (the XDG base and user directories, through GLib):
// "home", "config", "data", "cache", "desktop", "documents", "downloads",
// "music", "pictures", "videos", "runtime", "temp", and "app_config",
// "app_data", "app_cache" (those three with the application's identifier
// appended).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovel::shell::builtin {

// Nothing for another name, or for a directory the session does not set.
std::optional<std::string> base_directory(std::string_view name);

}  // namespace kovel::shell::builtin
