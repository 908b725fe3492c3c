// The session's directories. The XDG base directories by the base-directory
// rules: a variable that is unset, empty or not an absolute path is ignored
// and its default taken. The well-known directories a page may ask for by
// name: "home", "config", "data", "cache", "desktop", "documents",
// "downloads", "music", "pictures", "videos", "runtime", "temp", and
// "app_config", "app_data", "app_cache" (those three with the application's
// identifier appended); the home and user directories come through GLib.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::platform {

// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME, else ~/.config,
// ~/.local/share, ~/.cache; nothing when the home is no absolute path either.
std::optional<std::filesystem::path> user_config_directory();
std::optional<std::filesystem::path> user_data_directory();
std::optional<std::filesystem::path> user_cache_directory();
// $XDG_RUNTIME_DIR, which has no default.
std::optional<std::filesystem::path> user_runtime_directory();
// The absolute folders of $XDG_CONFIG_DIRS in their order; /etc/xdg when it
// names none.
std::vector<std::filesystem::path> system_config_directories();

// Nothing for another name, or for a directory the session does not set;
// the "app_" folders end in the application's identifier.
std::optional<std::string> base_directory(std::string_view name, std::string_view application_identifier);

}  // namespace kovel::platform
