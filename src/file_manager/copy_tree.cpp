#include "file_manager/copy_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <utility>

#include "file_manager/entry_changes.h"
#include "file_manager/folder_listing.h"
#include "platform/unique_fd.h"
#include "util/os_error.h"

namespace kovel::file_manager {
namespace {

using platform::UniqueFd;
using Identity = std::pair<dev_t, ino_t>;

Identity identity_of(const struct stat& metadata) { return {metadata.st_dev, metadata.st_ino}; }

// Where an entry is read from or made: an open folder and a name in it
// (AT_FDCWD and a path for the top of the copy).
struct Place {
  int folder;
  const char* name;
};

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Zero, or the error code of the failed read or write.
int copy_by_reads(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (!write_all(to, buffer, static_cast<std::size_t>(got))) return errno ? errno : EIO;
  }
}

// In the kernel where the file systems allow it, else by reads and writes.
int copy_bytes(int from, int to) {
  bool copied_any = false;
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (copied > 0) {
      copied_any = true;
      continue;
    }
    if (copied == 0 && copied_any) return 0;
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // Nothing at all may also be a file that claims no size (/proc): reads tell.
    return copy_by_reads(from, to);
  }
}

Result<void> copy_file(Place source, Place target, mode_t mode) {
  const UniqueFd from(::openat(source.folder, source.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!from) return os_failure(errno);
  struct stat metadata {};
  if (::fstat(from.get(), &metadata) != 0) return os_failure(errno);
  if (!S_ISREG(metadata.st_mode)) return os_failure(EINVAL);  // swapped since it was looked at
  const int to = ::openat(target.folder, target.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
  if (to < 0) return os_failure(errno);
  int failure = copy_bytes(from.get(), to);
  // A full disk may show only when the file is closed.
  if (::close(to) != 0 && failure == 0) failure = errno;
  if (failure == 0) return {};
  ::unlinkat(target.folder, target.name, 0);
  return os_failure(failure);
}

Result<void> copy_link(Place source, Place target) {
  std::string pointed(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(source.folder, source.name, pointed.data(), pointed.size());
    if (length < 0) return os_failure(errno);
    if (static_cast<std::size_t>(length) < pointed.size()) {
      pointed.resize(static_cast<std::size_t>(length));
      break;
    }
    pointed.resize(pointed.size() * 2);
  }
  if (::symlinkat(pointed.c_str(), target.folder, target.name) != 0) return os_failure(errno);
  return {};
}

class TreeCopy {
 public:
  Result<void> copy(Place source, Place target, bool top);

 private:
  Result<void> copy_folder(Place source, Place target, const struct stat& metadata, bool top);

  std::set<Identity> source_folders_;  // the folders being copied, from the top down to here
  std::set<Identity> made_folders_;    // the folders this copy made
  unsigned depth_ = 0;
};

Result<void> TreeCopy::copy(Place source, Place target, bool top) {
  struct stat metadata {};
  if (::fstatat(source.folder, source.name, &metadata, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
    return os_failure(errno);
  switch (metadata.st_mode & S_IFMT) {
    case S_IFDIR:
      return copy_folder(source, target, metadata, top);
    case S_IFREG:
      return copy_file(source, target, metadata.st_mode);
    case S_IFLNK:
      return copy_link(source, target);
    case S_IFIFO:
      if (::mkfifoat(target.folder, target.name, metadata.st_mode & 0777) != 0) return os_failure(errno);
      return {};
    default:
      // A socket or a device has no content to copy; inside a folder it is
      // left out, but asked for by itself it must not count as copied.
      if (top) return os_failure(EOPNOTSUPP);
      return {};
  }
}

Result<void> TreeCopy::copy_folder(Place source, Place target, const struct stat& metadata, bool top) {
  const Identity identity = identity_of(metadata);
  if (source_folders_.contains(identity) || made_folders_.contains(identity))
    return error("cannot copy a folder into itself");
  if (depth_ >= copy_depth_limit) return error("the folder tree is too deep to copy");
  if (top)
    if (auto made = make_parent_folders(target.name); !made) return made;
  if (::mkdirat(target.folder, target.name, 0777) != 0) return os_failure(errno);

  Result<FolderListing> listing = FolderListing::open_below(source.folder, source.name);
  if (!listing) return error(listing.error());
  const UniqueFd made(::openat(target.folder, target.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!made) return os_failure(errno);
  struct stat made_metadata {};
  if (::fstat(made.get(), &made_metadata) != 0) return os_failure(errno);
  made_folders_.insert(identity_of(made_metadata));

  source_folders_.insert(identity);
  ++depth_;
  Result<void> outcome;
  while (const auto item = listing->next()) {
    const std::string name = item->name;
    outcome = copy({listing->descriptor(), name.c_str()}, {made.get(), name.c_str()}, false);
    if (!outcome) break;
  }
  --depth_;
  source_folders_.erase(identity);
  return outcome;
}

}  // namespace

Result<void> copy_tree(std::string_view source, std::string_view target) {
  const std::string from(source), to(target);
  return TreeCopy().copy({AT_FDCWD, from.c_str()}, {AT_FDCWD, to.c_str()}, true);
}

}  // namespace kovel::file_manager
