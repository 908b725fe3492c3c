/*
 * Walks with a stack of folders still to open: next() reads the current listing and, once it is
 * used up, has open_next_folder() pop another, while enter() pushes the item given last. Each
 * pushed folder shares its parent's listing, which keeps the parent's descriptor open until the
 * child has been opened from it. Mount points are known from a table read once, in the
 * constructor.
 */
#include "file_manager/tree_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include "file_manager/path_split.h"
#include "platform/mount_table.h"

namespace kovel::file_manager {
namespace {

// The folder's own path with every link resolved, as mountinfo names mount points.
std::string real_path_of(int descriptor) {
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  // readlink cuts a long target without telling, so a full buffer counts as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size() || target[0] != '/') return {};
  target.resize(static_cast<std::size_t>(length));
  return target;
}

std::optional<dev_t> device_of(int descriptor) {
  struct stat own {};
  if (::fstat(descriptor, &own) != 0) return std::nullopt;
  return own.st_dev;
}

}  // namespace

TreeWalk::TreeWalk(std::string root, ItemReader read) : read_(read) {
  if (auto table = platform::read_mount_table())
    for (platform::MountEntry& mount : *table) mount_points_.insert(std::move(mount.mount_point));
  pending_.push_back({nullptr, {}, std::move(root), {}});
}

bool TreeWalk::is_mount_point(const std::string& real_path) const {
  return !real_path.empty() && mount_points_.contains(real_path);
}

bool TreeWalk::open_next_folder() {
  while (!pending_.empty()) {
    Folder folder = std::move(pending_.back());
    pending_.pop_back();
    Result<FolderListing> opened =
        folder.parent ? FolderListing::open_below(folder.parent->descriptor(), folder.name.c_str(), read_)
                      : FolderListing::open(folder.path, read_);
    if (!opened) continue;
    const std::optional<dev_t> device = device_of(opened->descriptor());
    if (!folder.parent) {
      root_device_ = device;
      folder.real_path = real_path_of(opened->descriptor());
    } else if (device != root_device_) {
      // Catches a mount that the table did not name, but only after opening it.
      continue;
    }
    listing_ = std::make_shared<FolderListing>(std::move(*opened));
    current_ = std::move(folder);
    return true;
  }
  return false;
}

std::optional<WalkedItem> TreeWalk::next() {
  item_.reset();
  for (;;) {
    if (listing_) {
      item_ = listing_->next();
      if (item_) break;
      // Only the first failure is kept, though the walk goes on.
      if (failure_ == 0) failure_ = listing_->failure();
      listing_.reset();
    }
    if (!open_next_folder()) return std::nullopt;
  }
  item_real_path_ = current_.real_path.empty() ? std::string() : join_path(current_.real_path, item_->name);
  // The item refers to current_ and the open listing, so it holds only until the next call.
  return WalkedItem{listing_->descriptor(), item_->name, item_->kind, current_.path, is_mount_point(item_real_path_)};
}

void TreeWalk::enter() {
  // Does nothing before the first item or after the walk has ended.
  if (!item_ || !listing_ || is_mount_point(item_real_path_)) return;
  pending_.push_back({listing_, item_->name, join_path(current_.path, item_->name), item_real_path_});
}

}  // namespace kovel::file_manager
