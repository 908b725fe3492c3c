/*
 * Reads the entry first and, for a folder, runs a TreeWalk under it, adding up sizes and counts
 * and telling the walk which folders to enter. A failure of the walk replaces the whole answer;
 * reaching visit_cap only ends the counting.
 */
#include "file_manager/properties.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "file_manager/file_entry.h"
#include "file_manager/tree_walk.h"
#include "util/os_error.h"

namespace kovel::file_manager {

using nlohmann::json;

Result<json> properties(std::string_view path, std::uint64_t visit_cap, ItemReader read_items) {
  const std::optional<FileEntry> entry = read_entry(path);
  if (!entry) return error("not found");
  json answer = entry_json(*entry);
  if (!entry->dir) return answer;

  std::uint64_t files = 0, dirs = 0, bytes = 0, visits = 0;
  TreeWalk walk{std::string(path), read_items};
  while (visits < visit_cap) {
    const auto item = walk.next();
    if (!item || walk.failure() != 0) break;
    ++visits;
    if (item->mount_point) {
      ++dirs;  // counted, but neither read nor entered
      continue;
    }
    struct stat own {};
    // An item gone since it was listed uses up a visit but is not counted.
    if (::fstatat(item->folder, item->name, &own, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
    if (S_ISDIR(own.st_mode)) {
      ++dirs;
      // Has to come before the next call of next(), as enter() means the item given last.
      walk.enter();
    } else {
      ++files;
      bytes += static_cast<std::uint64_t>(own.st_size);
    }
  }
  if (walk.failure() != 0) return os_failure(walk.failure());
  answer["contains"] = {{"bytes", bytes}, {"dirs", dirs}, {"files", files}};
  return answer;
}

}  // namespace kovel::file_manager
