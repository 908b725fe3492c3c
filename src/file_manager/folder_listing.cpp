/*
 * Turns a folder descriptor into a stream of items, with "." and ".." left out. open and
 * open_below both hand their descriptor to from_descriptor, which owns it from then on: the
 * listing's closedir closes it, or the failure path does. After next returns nothing, failure
 * tells a read error from the true end.
 */
#include "file_manager/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/os_error.h"

namespace kovel::file_manager {
namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Some file systems do not report a type; unknown is kept apart from other so that
// is_walkable_folder knows to ask.
ItemKind kind_of(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return ItemKind::folder;
    case DT_LNK:
      return ItemKind::link;
    case DT_UNKNOWN:
      return ItemKind::unknown;
    default:
      return ItemKind::other;
  }
}

}  // namespace

Result<FolderListing> FolderListing::from_descriptor(int fd, ItemReader read) {
  // errno still belongs to the caller's open, so no other call may come between the two.
  if (fd < 0) return os_failure(errno);
  DIR* directory = ::fdopendir(fd);
  if (!directory) {
    // Saved first, since close may overwrite errno.
    const int code = errno;
    ::close(fd);
    return os_failure(code);
  }
  return FolderListing(directory, read);
}

Result<FolderListing> FolderListing::open(std::string_view path, ItemReader read) {
  // The system would read the path only up to the NUL: another folder.
  if (path.find('\0') != std::string_view::npos) return os_failure(EINVAL);
  const std::string text(path);
  return from_descriptor(::open(text.c_str(), folder_flags), read);
}

Result<FolderListing> FolderListing::open_below(int folder, const char* name, ItemReader read) {
  return from_descriptor(::openat(folder, name, folder_flags | O_NOFOLLOW), read);
}

std::optional<ListedItem> FolderListing::next() {
  for (;;) {
    // Only errno tells a failed read from the end.
    errno = 0;
    const dirent* item = read_(directory_.get());
    if (!item) {
      // Zero at the true end, as errno was cleared before this read.
      failure_ = errno;
      return std::nullopt;
    }
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    return ListedItem{item->d_name, kind_of(item->d_type)};
  }
}

bool is_walkable_folder(int folder, const ListedItem& item) {
  if (item.kind != ItemKind::unknown) return item.kind == ItemKind::folder;
  struct stat own {};
  // An item that cannot be examined, perhaps gone by now, counts as no folder.
  return ::fstatat(folder, item.name, &own, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 && S_ISDIR(own.st_mode);
}

}  // namespace kovel::file_manager
