// Setting files aside: the name a quarantined file is kept under, reading
// it, the private folder that holds a copy of each, and writing one back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"
#include "security_suite/kept_bytes.h"
#include "util/result.h"

namespace kovel::security_suite {

// The path's last component, after trailing "/" and "/." are dropped;
// "file" when that is "..", ".", nothing, or not UTF-8. Never holds "/".
std::string quarantine_name(std::string_view path);

// The bytes of the regular file at path, read once into the store; "cannot
// read file" for anything but a regular file (a folder, a FIFO, a device, a
// file of /proc), a failed read or nowhere to keep the bytes.
Result<KeptBytes> read_quarantined(const std::filesystem::path& path, KeptStore& store);

// A new file of ours without a name, for the store: in the private
// quarantine folder, or in the temporary folder where there is no
// quarantine folder to be had.
Result<platform::UniqueFd> new_kept_file();

// $XDG_DATA_HOME/<identifier>/quarantine, or under ~/.local/share without
// it; fails when neither names an absolute folder.
Result<std::filesystem::path> quarantine_folder();

// Writes the bytes as the file name in the quarantine folder, mode 0600,
// replacing a copy of the same name.
Result<void> keep_copy(std::string_view name, const KeptBytes& bytes);

// Puts the bytes back at original through a new file in the same folder
// that is renamed over it, so the original is never half written. Refuses
// when original is no regular file (a symbolic link, a FIFO, a folder) or
// its folder is gone.
Result<void> write_back(const std::filesystem::path& original, const KeptBytes& bytes);

}  // namespace kovel::security_suite
