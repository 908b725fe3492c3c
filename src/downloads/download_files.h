// The files that page-fed downloads are written into. The temporary folder
// is shared by every user, so the downloads live in a folder of this user's
// own there, checked before use (a real directory, owned by this user,
// writable by nobody else), and each file is made 0600 and never followed
// through a symbolic link: nobody else can plant or swap an installer.
// Builds on platform/private_directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "util/result.h"

namespace kovel::downloads {

// "kovel-<uid>" in the system's temporary folder: this user's temporary directory.
std::filesystem::path user_temporary_directory();

// Makes (or empties) the file `name` in the folder `folder_name` of the
// user's temporary directory, both made as needed, and answers its path.
Result<std::filesystem::path> create_download_file(std::string_view folder_name, std::string_view name);

// Appends all of `bytes` to the existing file. When the write fails, the
// file is cut back to its length before it, so it never holds bytes that
// nobody counted.
Result<void> append_to_download(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// The size of the file, or nothing when it cannot be read.
std::optional<std::uint64_t> download_size(const std::filesystem::path& file);

}  // namespace kovel::downloads
