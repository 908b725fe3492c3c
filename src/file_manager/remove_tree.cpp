/*
 * Removes depth first: remove_tree notes the device of the entry, and remove_below empties each
 * folder through its open descriptor before removing the folder itself. The first failure travels
 * up through the recursion and stops all further removal.
 */
#include "file_manager/remove_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "file_manager/copy_tree.h"
#include "file_manager/folder_listing.h"
#include "util/os_error.h"

namespace kovel::file_manager {
namespace {

Result<void> remove_below(int folder, const char* name, dev_t device, unsigned depth) {
  struct stat metadata {};
  if (::fstatat(folder, name, &metadata, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) return os_failure(errno);
  if (!S_ISDIR(metadata.st_mode)) {
    if (::unlinkat(folder, name, 0) != 0) return os_failure(errno);
    return {};
  }
  // A folder on another device is refused before its mode is changed or its items are read.
  if (metadata.st_dev != device) return os_failure(EXDEV);
  // Each level keeps its listing open while the ones below it run, so this bounds both the stack
  // and the open descriptors.
  if (depth > copy_depth_limit) return error("the folder tree is too deep to remove");
  // A copy keeps its source's read-only folders; its owner may open them up.
  if ((metadata.st_mode & S_IRWXU) != S_IRWXU && ::fchmodat(folder, name, S_IRWXU, 0) != 0) return os_failure(errno);
  Result<FolderListing> listing = FolderListing::open_below(folder, name);
  if (!listing) return error(listing.error());
  // Read whole before anything goes: a listing need not stay in step with removals.
  std::vector<std::string> names;
  while (const auto item = listing->next()) names.emplace_back(item->name);
  if (listing->failure() != 0) return os_failure(listing->failure());
  for (const std::string& item : names)
    if (auto removed = remove_below(listing->descriptor(), item.c_str(), device, depth + 1); !removed) return removed;
  // Succeeds only on an empty folder, so an item added since the listing makes the removal fail.
  if (::unlinkat(folder, name, AT_REMOVEDIR) != 0) return os_failure(errno);
  return {};
}

}  // namespace

Result<void> remove_tree(std::string_view path) {
  const std::string text(path);
  struct stat metadata {};
  if (::lstat(text.c_str(), &metadata) != 0) return os_failure(errno);
  return remove_below(AT_FDCWD, text.c_str(), metadata.st_dev, 0);
}

}  // namespace kovel::file_manager
