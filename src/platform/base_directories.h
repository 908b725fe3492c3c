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

namespace kovel::platform {

// Nothing for another name, or for a directory the session does not set;
// the "app_" folders end in the application's identifier.
std::optional<std::string> base_directory(std::string_view name, std::string_view application_identifier);

}  // namespace kovel::platform
