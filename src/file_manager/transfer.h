// Moving and copying lists of entries into a folder, each under a free
// name there, and sending entries to the trash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace kovel::file_manager {

// Whether dest is the source or lies inside it, judged on the entries
// themselves (device and inode), walking up from the part of dest that
// exists: a dest reached through a link into the source counts.
bool lies_within(std::string_view dest, std::string_view source);

// How many were done; the first failure ends the list, and what was done
// before it stays done.
Result<std::size_t> move_entries(const std::vector<std::string>& sources, std::string_view dest);
Result<std::size_t> copy_entries(const std::vector<std::string>& sources, std::string_view dest);
Result<std::size_t> trash_entries(const std::vector<std::string>& paths);

}  // namespace kovel::file_manager
