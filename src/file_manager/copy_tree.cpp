#include "file_manager/copy_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "file_manager/entry_attributes.h"
#include "file_manager/entry_changes.h"
#include "file_manager/remove_tree.h"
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

constexpr off_t file_end = std::numeric_limits<off_t>::max();

// Zero, or the error code of the failed read or write; `ended` tells that
// the source ended before `end`.
int copy_span_by_reads(int from, int to, off_t offset, off_t end, bool& ended) {
  char buffer[64 * 1024];
  while (offset < end) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(end - offset, sizeof buffer));
    const ssize_t got = ::pread(from, buffer, wanted, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) {
      ended = true;
      return 0;
    }
    for (ssize_t written = 0; written < got;) {
      const ssize_t wrote = ::pwrite(to, buffer + written, static_cast<std::size_t>(got - written), offset + written);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return wrote < 0 ? errno : EIO;
      written += wrote;
    }
    offset += got;
  }
  return 0;
}

// Bytes [offset, end) to the same place in the copy: in the kernel where
// the file systems allow it, else by reads and writes.
int copy_span(int from, int to, off_t offset, off_t end, bool& ended) {
  off_t out = offset;
  bool copied_any = false;
  while (offset < end) {
    const ssize_t copied =
        ::copy_file_range(from, &offset, to, &out, static_cast<std::size_t>(std::min<off_t>(end - offset, 1 << 30)), 0);
    if (copied > 0) {
      copied_any = true;
      continue;
    }
    if (copied == 0 && copied_any) {
      ended = true;
      return 0;
    }
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // Nothing at all may also be a file that claims no size (/proc): reads tell.
    return copy_span_by_reads(from, to, offset, end, ended);
  }
  return 0;
}

// The file's data, its holes left as holes. Zero, or the error code.
int copy_contents(int from, int to, const struct stat& metadata) {
  bool ended = false;
  // Blocks that cover the size leave no room for a hole (and a file that
  // claims no size, in /proc, may hold more all the same).
  if (metadata.st_blocks * 512 >= metadata.st_size) return copy_span(from, to, 0, file_end, ended);
  off_t offset = 0;
  while (!ended) {
    const off_t data = ::lseek(from, offset, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;                              // a hole up to the end, or the end
    if (data < 0) return copy_span(from, to, offset, file_end, ended);  // no holes known here
    const off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0) return copy_span(from, to, data, file_end, ended);
    if (const int failure = copy_span(from, to, data, hole, ended)) return failure;
    offset = hole;
  }
  // A hole at the end holds no data that would make the copy as long.
  const off_t length = ::lseek(from, 0, SEEK_END);
  if (!ended && length > offset && ::ftruncate(to, length) != 0) return errno;
  return 0;
}

Result<void> copy_file(Place source, Place target) {
  const UniqueFd from(::openat(source.folder, source.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!from) return os_failure(errno);
  struct stat metadata {};
  if (::fstat(from.get(), &metadata) != 0) return os_failure(errno);
  if (!S_ISREG(metadata.st_mode)) return os_failure(EINVAL);  // swapped since it was looked at
  // Nobody else's until it is whole and has its owner and permissions.
  const int to = ::openat(target.folder, target.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (to < 0) return os_failure(errno);
  int failure = copy_contents(from.get(), to, metadata);
  if (failure == 0) keep_attributes(from.get(), to, metadata);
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

// A FIFO, socket or device node, made again and never opened: opening one
// could wake a writer waiting on a FIFO or set a device going. A device
// node needs the right to make one (CAP_MKNOD); without it the copy fails.
Result<void> make_node(Place target, const struct stat& metadata) {
  if (::mknodat(target.folder, target.name, (metadata.st_mode & S_IFMT) | 0600, metadata.st_rdev) != 0)
    return os_failure(errno);
  // Held, not named again: between two calls the name could become a link.
  const UniqueFd made(::openat(target.folder, target.name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!made) {
    const int code = errno;
    ::unlinkat(target.folder, target.name, 0);
    return os_failure(code);
  }
  keep_node_attributes(made.get(), metadata);
  return {};
}

Result<void> make_entry(Place source, Place target, const struct stat& metadata) {
  switch (metadata.st_mode & S_IFMT) {
    case S_IFREG:
      return copy_file(source, target);
    case S_IFLNK:
      if (auto linked = copy_link(source, target); !linked) return linked;
      keep_link_attributes(target.folder, target.name, metadata);
      return {};
    default:
      return make_node(target, metadata);
  }
}

class TreeCopy {
 public:
  explicit TreeCopy(ItemReader read_items) : read_items_(read_items) {}

  Result<void> copy(Place source, Place target, bool top);

  // Whether the top of the copy is a folder this copy made, whole or not.
  bool made_top_folder() const { return made_top_folder_; }

 private:
  // The first copy of a source with more than one link.
  struct FirstCopy {
    std::string path;       // below the top folder made
    Identity made;          // what was made there
    nlink_t links_to_come;  // the source's links not met yet
  };

  Result<void> copy_folder(Place source, Place target, const struct stat& metadata, bool top);
  Result<void> copy_other(Place source, Place target, const struct stat& metadata, bool top);
  // Nothing when the source has no first copy to link to (yet).
  std::optional<Result<void>> link_to_first_copy(const struct stat& metadata, Place target);
  void remember_first_copy(const struct stat& metadata, Place target);

  ItemReader read_items_;
  dev_t device_ = 0;                   // the file system of the top folder
  std::set<Identity> source_folders_;  // the folders being copied, from the top down to here
  std::set<Identity> made_folders_;    // the folders this copy made
  unsigned depth_ = 0;
  bool made_top_folder_ = false;
  int top_folder_ = -1;                         // the top folder made, while it fills
  std::string below_;                           // the folder being filled, below it ("" or "a/b/")
  std::map<Identity, FirstCopy> first_copies_;  // by the source's identity
};

Result<void> TreeCopy::copy(Place source, Place target, bool top) {
  struct stat metadata {};
  if (::fstatat(source.folder, source.name, &metadata, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
    return os_failure(errno);
  if (S_ISDIR(metadata.st_mode)) return copy_folder(source, target, metadata, top);
  return copy_other(source, target, metadata, top);
}

// Out of line, so that what it holds does not weigh on every level of a deep tree.
[[gnu::noinline]] Result<void> TreeCopy::copy_other(Place source, Place target, const struct stat& metadata, bool top) {
  // Links of one source within the tree stay links of one copy.
  const bool shared = !top && metadata.st_nlink > 1;
  if (shared)
    if (auto linked = link_to_first_copy(metadata, target)) return std::move(*linked);
  Result<void> made = make_entry(source, target, metadata);
  if (made && shared) remember_first_copy(metadata, target);
  return made;
}

std::optional<Result<void>> TreeCopy::link_to_first_copy(const struct stat& metadata, Place target) {
  const auto first = first_copies_.find(identity_of(metadata));
  if (first == first_copies_.end()) return std::nullopt;
  // Held as what was made there: a first copy moved away meanwhile is never
  // mistaken for what took its place, and this one is copied instead.
  const UniqueFd held(::openat(top_folder_, first->second.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat found {};
  const bool in_place = held && ::fstat(held.get(), &found) == 0 && identity_of(found) == first->second.made;
  if (!in_place || --first->second.links_to_come == 0) first_copies_.erase(first);
  if (!in_place) return std::nullopt;
  // Through /proc, linking needs no right beyond the folder's.
  const std::string entry = "/proc/self/fd/" + std::to_string(held.get());
  if (::linkat(AT_FDCWD, entry.c_str(), target.folder, target.name, AT_SYMLINK_FOLLOW) != 0)
    return Result<void>(os_failure(errno));
  return Result<void>();
}

void TreeCopy::remember_first_copy(const struct stat& metadata, Place target) {
  struct stat made {};
  if (::fstatat(target.folder, target.name, &made, AT_SYMLINK_NOFOLLOW) != 0) return;
  first_copies_.emplace(identity_of(metadata),
                        FirstCopy{below_ + target.name, identity_of(made), metadata.st_nlink - 1});
}

Result<void> TreeCopy::copy_folder(Place source, Place target, const struct stat& metadata, bool top) {
  const Identity identity = identity_of(metadata);
  if (source_folders_.contains(identity) || made_folders_.contains(identity))
    return error("cannot copy a folder into itself");
  if (depth_ >= copy_depth_limit) return error("the folder tree is too deep to copy");
  // A file system mounted inside is never copied unasked.
  if (top)
    device_ = metadata.st_dev;
  else if (metadata.st_dev != device_)
    return error(std::string(copy_holds_a_mount));
  if (top)
    if (auto made = make_parent_folders(target.name); !made) return made;
  // The user's alone while it fills; its own permissions come last.
  if (::mkdirat(target.folder, target.name, 0700) != 0) return os_failure(errno);
  if (top) made_top_folder_ = true;

  Result<FolderListing> listing = FolderListing::open_below(source.folder, source.name, read_items_);
  if (!listing) return error(listing.error());
  const UniqueFd made(::openat(target.folder, target.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!made) return os_failure(errno);
  struct stat made_metadata {};
  if (::fstat(made.get(), &made_metadata) != 0) return os_failure(errno);
  made_folders_.insert(identity_of(made_metadata));
  const std::size_t outer = below_.size();
  if (top)
    top_folder_ = made.get();
  else
    (below_ += target.name) += '/';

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
  below_.resize(outer);
  // A listing cut short would pass for a whole copy, and a move would trash the rest.
  if (outcome && listing->failure() != 0) return os_failure(listing->failure());
  if (outcome) keep_attributes(listing->descriptor(), made.get(), metadata);
  return outcome;
}

}  // namespace

Result<void> copy_tree(std::string_view source, std::string_view target, FailedCopy failed, ItemReader read_items) {
  const std::string from(source), to(target);
  TreeCopy copy(read_items);
  Result<void> copied = copy.copy({AT_FDCWD, from.c_str()}, {AT_FDCWD, to.c_str()}, true);
  if (!copied && failed == FailedCopy::taken_back && copy.made_top_folder()) static_cast<void>(remove_tree(to));
  return copied;
}

}  // namespace kovel::file_manager
