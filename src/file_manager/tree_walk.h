// A depth-first walk below one folder, with an explicit stack: each
// folder's items in listing order, then the folders entered from it, the
// last entered first. Folders are opened relative to their parent and never
// through a link; the walk stays on the root's file system, and a mount
// point below it is reported but never entered or even looked at (a stale
// network mount would hang the walk). Folders that cannot be opened are
// passed over; one that cannot be read to its end is kept as the walk's
// failure, and the walk goes on with the others.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "file_manager/folder_listing.h"

namespace kovel::file_manager {

struct WalkedItem {
  int folder;  // the open folder that holds the item
  const char* name;
  ItemKind kind;
  const std::string& folder_path;  // the folder as the walk names it, from the root given
  bool mount_point;                // something else is mounted here
};

class TreeWalk {
 public:
  explicit TreeWalk(std::string root, ItemReader read = ::readdir);

  // The next item, or nothing once every folder entered has been read.
  std::optional<WalkedItem> next();

  // The error code of the first folder that could not be read to its end;
  // 0 while every one read so far has been.
  int failure() const { return failure_; }

  // Enters the item that next() gave last, once the folder now being read
  // has been read through. Mount points are not entered.
  void enter();

 private:
  struct Folder {
    std::shared_ptr<FolderListing> parent;  // nothing for the root
    std::string name;
    std::string path;
    std::string real_path;  // empty when unknown
  };

  bool open_next_folder();
  bool is_mount_point(const std::string& real_path) const;

  std::vector<Folder> pending_;
  std::shared_ptr<FolderListing> listing_;
  Folder current_;
  std::optional<ListedItem> item_;
  std::string item_real_path_;
  std::unordered_set<std::string> mount_points_;
  std::optional<dev_t> root_device_;
  ItemReader read_;
  int failure_ = 0;
};

}  // namespace kovel::file_manager
