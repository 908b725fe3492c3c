// Opening what the scans and the quarantine read: a regular file on a real
// file system, and nothing else. A device, a FIFO or a socket is never
// opened, a link is followed without opening what it leads to until that is
// known to be a regular file, and a file of the kernel's pseudo file systems
// is never read.
#pragma once

#include <filesystem>
#include <string>

#include "platform/pseudo_file_systems.h"
#include "platform/unique_fd.h"

namespace kovel::security_suite {

// The file at path open for reading, or an empty descriptor.
platform::UniqueFd open_regular_file(const std::filesystem::path& path, const platform::PseudoFileSystems& pseudo);

// The same for the entry name in the open folder, so that how deep the
// folder lies never matters.
platform::UniqueFd open_regular_file_at(int folder, const std::string& name, const platform::PseudoFileSystems& pseudo);

}  // namespace kovel::security_suite
