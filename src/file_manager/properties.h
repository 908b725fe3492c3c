// A path's properties: its entry and, for a folder, what its tree holds.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "file_manager/folder_listing.h"
#include "util/result.h"

namespace kovel::file_manager {

inline constexpr std::uint64_t properties_visit_cap = 400'000;

// The entry, with {bytes, dirs, files} under "contains" for a folder (links
// followed for the path itself, never below it); "not found" when the
// entry's own metadata cannot be read, and the system's text when a folder
// of the tree cannot be read to its end: the totals would be too small.
Result<nlohmann::json> properties(std::string_view path, std::uint64_t visit_cap = properties_visit_cap,
                                  ItemReader read_items = ::readdir);

}  // namespace kovel::file_manager
