#include "file_manager/browse.h"

#include <string>
#include <vector>

#include "file_manager/file_entry.h"
#include "file_manager/folder_listing.h"
#include "file_manager/path_split.h"
#include "file_manager/tree_walk.h"
#include "util/unicode_case.h"
#include "util/utf8.h"

namespace kovel::file_manager {

using nlohmann::json;

Result<json> list_folder(std::string_view path) {
  Result<FolderListing> listing = FolderListing::open(path);
  if (!listing) return error(listing.error());
  std::vector<FileEntry> entries;
  while (const auto item = listing->next()) {
    if (auto entry = read_entry(listing->descriptor(), item->name, join_path(path, item->name)))
      entries.push_back(std::move(*entry));
  }
  sort_entries(entries);
  json listed = json::array();
  for (const FileEntry& entry : entries) listed.push_back(entry_json(entry));
  const auto parent = parent_path(path);
  return json{{"path", std::string(path)},
              {"parent", parent ? json(std::string(*parent)) : json(nullptr)},
              {"entries", std::move(listed)}};
}

json search_tree(std::string_view root, std::string_view query, std::uint64_t limit, std::uint64_t visit_cap) {
  const std::string folded_query = fold_case(query);
  json found = json::array();
  std::uint64_t visits = 0;
  bool capped = false;
  TreeWalk walk{std::string(root)};
  while (const auto item = walk.next()) {
    if (visits == visit_cap) {
      capped = true;
      break;
    }
    ++visits;
    if (found.size() >= limit) break;
    if (fold_case(utf8::replace_invalid(item->name)).find(folded_query) != std::string::npos) {
      if (auto entry = read_entry(item->folder, item->name, join_path(item->folder_path, item->name)))
        found.push_back(entry_json(*entry));
    }
    if (!item->mount_point && is_walkable_folder(item->folder, {item->name, item->kind})) walk.enter();
  }
  return json{{"complete", !capped && found.size() < limit}, {"entries", std::move(found)}};
}

}  // namespace kovel::file_manager
