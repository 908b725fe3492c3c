/*
 * Answers a folder's listing and a name search below a root, both written straight to JSON text.
 * The listing gathers and sorts all entries before writing, and fails as a whole if reading does.
 * The search keeps what it found when it stops early or a folder fails, and tells so through
 * "complete".
 */
#include "file_manager/browse.h"

#include <string>
#include <vector>

#include "file_manager/file_entry.h"
#include "file_manager/folder_entries.h"
#include "file_manager/folder_listing.h"
#include "file_manager/path_split.h"
#include "file_manager/shown_path.h"
#include "file_manager/tree_walk.h"
#include "util/os_error.h"
#include "util/unicode_case.h"

namespace kovel::file_manager {

using nlohmann::json;

namespace {

// Every entry of the folder, in listing order; a listing cut short is the
// system's error, never a smaller folder.
Result<FolderEntries> folder_entries(std::string_view path, ItemReader read) {
  Result<FolderListing> listing = FolderListing::open(path, read);
  if (!listing) return error(listing.error());
  FolderEntries entries;
  // An item that read_entry gives nothing for is left out without failing the listing.
  while (const auto item = listing->next()) {
    // Shown under its name alone: the entries keep no path, and join each
    // to the folder only as they are written.
    if (const auto entry = read_entry(listing->descriptor(), item->name, item->name)) entries.add(*entry);
  }
  // next() also ends the loop on a read error, so only this check tells a full listing from a
  // broken one.
  if (listing->failure() != 0) return os_failure(listing->failure());
  return entries;
}

}  // namespace

Result<json> list_folder(std::string_view path, ItemReader read_items) {
  Result<FolderEntries> entries = folder_entries(path, read_items);
  if (!entries) return error(entries.error());
  entries->sort();
  const std::string shown_folder = shown_path(path);
  const auto parent = parent_path(path);
  return shell::write_json([&](shell::JsonWriter& out) {
    out.raw("{").key("entries", true);
    entries->write(out, shown_folder);
    out.key("parent");
    if (parent)
      out.string(shown_path(*parent));
    else
      out.raw("null");
    out.key("path").string(shown_folder).raw("}");
  });
}

json search_tree(std::string_view root, std::string_view query, std::uint64_t limit, std::uint64_t visit_cap,
                 ItemReader read_items) {
  const std::string folded_query = fold_case(query);
  std::vector<FileEntry> found;
  std::uint64_t visits = 0;
  bool capped = false;
  TreeWalk walk{std::string(root), read_items};
  while (const auto item = walk.next()) {
    // Tested before counting, so a tree of exactly visit_cap items is not capped; one more item is
    // needed.
    if (visits == visit_cap) {
      capped = true;
      break;
    }
    ++visits;
    if (found.size() >= limit) break;
    // An empty folded query is found in every name.
    if (fold_case(shown_path(item->name)).find(folded_query) != std::string::npos) {
      if (auto entry = read_entry(item->folder, item->name, join_path(item->folder_path, item->name)))
        found.push_back(std::move(*entry));
    }
    // The walk goes below a folder only when told to, whether or not its name matched; mount
    // points are listed but not entered.
    if (!item->mount_point && is_walkable_folder(item->folder, {item->name, item->kind})) walk.enter();
  }
  // Reaching the limit counts as incomplete even if no further match exists: with limit 2, two
  // matches give false.
  const bool complete = !capped && found.size() < limit && walk.failure() == 0;
  return shell::write_json([&](shell::JsonWriter& out) {
    out.raw("{").key("complete", true).boolean(complete).key("entries");
    write_entries(out, found);
    out.raw("}");
  });
}

}  // namespace kovel::file_manager
