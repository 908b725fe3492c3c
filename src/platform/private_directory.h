// A directory of this user's under a folder that everybody shares (the
// temporary folder), as a checked, open directory. Its name is one anybody
// can predict, so before any file in it is touched it must be a real
// directory (no symbolic link), owned by this user and writable by nobody
// else; every file in it is then reached through the open directory, never
// through a path that could be swapped underneath.
#pragma once

#include <filesystem>

#include "platform/unique_fd.h"
#include "util/result.h"

namespace kovel::platform {

// The system's temporary folder: TMPDIR as the library reads it, else "/tmp".
std::filesystem::path temporary_folder();

// Opens an existing directory that passes the checks above.
Result<UniqueFd> open_private_directory(const std::filesystem::path& directory);

// Creates the directory and every missing parent with mode 0700, then opens
// it as open_private_directory does.
Result<UniqueFd> make_private_directory(const std::filesystem::path& directory);

}  // namespace kovel::platform
