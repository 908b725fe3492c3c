// The two browsing answers: a folder's listing and the tree search, each
// written as JSON text (shell/written_json.h), with every path and name as
// pages see it (shown_path.h).
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "file_manager/folder_listing.h"
#include "util/result.h"

namespace kovel::file_manager {

// {entries, parent, path}: every entry of the folder, sorted; the system's
// text when the folder cannot be opened or read to its end. `path` is the
// folder's own.
Result<nlohmann::json> list_folder(std::string_view path, ItemReader read_items = ::readdir);

inline constexpr std::uint64_t search_visit_cap = 300'000;

// {complete, entries}: the entries below root whose names hold the query
// under case folding, in the walk's order, at most limit of them and among
// the first visit_cap items examined. The query is matched against the
// names as pages see them. A folder that cannot be read to its end leaves
// the walk incomplete.
nlohmann::json search_tree(std::string_view root, std::string_view query, std::uint64_t limit,
                           std::uint64_t visit_cap = search_visit_cap, ItemReader read_items = ::readdir);

}  // namespace kovel::file_manager
