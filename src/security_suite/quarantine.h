// Setting files aside: the name a quarantined file is kept under, reading
// it, the private folder that holds a copy of each, and writing one back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel::security_suite {

// The path's last component, after trailing "/" and "/." are dropped;
// "file" when that is "..", ".", nothing, or not UTF-8. Never holds "/".
std::string quarantine_name(std::string_view path);

// The bytes of the regular file at path, read once; "cannot read file" for
// anything else (missing, a folder, a FIFO, a device) or a failed read.
Result<std::string> read_quarantined(const std::filesystem::path& path);

// $XDG_DATA_HOME/<identifier>/quarantine, or under ~/.local/share without
// it; fails when neither names an absolute folder.
Result<std::filesystem::path> quarantine_folder();

// Writes content as the file name in the quarantine folder, mode 0600,
// replacing a copy of the same name.
Result<void> keep_copy(std::string_view name, std::string_view content);

// Puts content back at original through a new file in the same folder that
// is renamed over it, so the original is never half written. Refuses when
// original is no regular file (a symbolic link, a FIFO, a folder) or its
// folder is gone.
Result<void> write_back(const std::filesystem::path& original, std::string_view content);

}  // namespace kovel::security_suite
