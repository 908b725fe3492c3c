// Where browsing starts: the file system's root and the mounted volumes a
// user would see, and the well-known folders of the user's home.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/mount_table.h"

namespace kovel::file_manager {

// "/" first, then the mount points under /media/, /run/media/<user>/ and
// /mnt/, in the table's order, each once. Only the table is read: a mount
// point is never looked at.
std::vector<std::string> user_visible_mounts(const std::vector<platform::MountEntry>& table, std::string_view user);

// The home place, then each well-known folder that exists: the user's XDG
// folder, or home joined with its English name when none is set; a folder
// set to home itself is switched off and left out. An empty home names
// the folders relative to the working folder.
nlohmann::json places(std::string_view home);

// {drives, places, sep} for this process's user and mount table.
nlohmann::json roots();

}  // namespace kovel::file_manager
