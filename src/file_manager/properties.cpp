#include "file_manager/properties.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "file_manager/file_entry.h"
#include "file_manager/tree_walk.h"

namespace kovel::file_manager {

using nlohmann::json;

Result<json> properties(std::string_view path, std::uint64_t visit_cap) {
  const std::optional<FileEntry> entry = read_entry(path);
  if (!entry) return error("not found");
  json answer = entry_json(*entry);
  if (!entry->dir) return answer;

  std::uint64_t files = 0, dirs = 0, bytes = 0, visits = 0;
  TreeWalk walk{std::string(path)};
  while (const auto item = walk.next()) {
    if (visits == visit_cap) break;
    ++visits;
    if (item->mount_point) {
      ++dirs;  // counted, but neither read nor entered
      continue;
    }
    struct stat own {};
    if (::fstatat(item->folder, item->name, &own, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
    if (S_ISDIR(own.st_mode)) {
      ++dirs;
      walk.enter();
    } else {
      ++files;
      bytes += static_cast<std::uint64_t>(own.st_size);
    }
  }
  answer["contains"] = {{"bytes", bytes}, {"dirs", dirs}, {"files", files}};
  return answer;
}

}  // namespace kovel::file_manager
