// The programs the desktop starts at log-in: the XDG autostart folders,
// the user's own first, links followed to regular files. A user's entry
// replaces a system entry of the same file name, and one that never starts
// (Hidden, turned off, not for this desktop, its TryExec program missing)
// removes it; a file that is no readable entry at all leaves it in place.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kovel::system_monitor {

struct AutostartFolders {
  std::optional<std::filesystem::path> user;  // $XDG_CONFIG_HOME/autostart; none without a config folder
  std::vector<std::filesystem::path> system;  // each of $XDG_CONFIG_DIRS/autostart, the first winning
  std::string user_name;                      // the "User" of the user's own entries
  std::vector<std::string> desktops;          // the current desktop's names, from XDG_CURRENT_DESKTOP
};

// From the environment and the account of this process.
AutostartFolders autostart_folders();

// One {"Command", "Location", "Name", "User"} per entry, by file name.
nlohmann::json autostart_entries(const AutostartFolders& folders);

}  // namespace kovel::system_monitor
