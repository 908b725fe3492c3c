#include "file_manager/entry_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace kovel::file_manager {
namespace {

constexpr mode_t set_id_bits = S_ISUID | S_ISGID;
constexpr uid_t unchanged_owner = static_cast<uid_t>(-1);

// The permission bits the copy may take: a set-id bit only with the owner
// or group that it grants.
mode_t kept_mode(bool owner_kept, bool group_kept, const struct stat& source) {
  mode_t mode = source.st_mode & (07777 & ~set_id_bits);
  if (owner_kept) mode |= source.st_mode & S_ISUID;
  if (group_kept) mode |= source.st_mode & S_ISGID;
  return mode;
}

// Another owner only root may give; a group of their own any user may.
template <class Change>
mode_t keep_owner(const struct stat& source, Change change) {
  if (change(source.st_uid, source.st_gid)) return kept_mode(true, true, source);
  return kept_mode(false, change(unchanged_owner, source.st_gid), source);
}

void keep_extended_attributes(int from, int to) {
  const ssize_t listed = ::flistxattr(from, nullptr, 0);
  if (listed <= 0) return;
  std::string names(static_cast<std::size_t>(listed), '\0');
  const ssize_t length = ::flistxattr(from, names.data(), names.size());
  if (length <= 0) return;
  names.resize(static_cast<std::size_t>(length));
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::string_view(name).size() + 1;
    const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
    if (got < 0) continue;
    ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
  }
}

}  // namespace

void keep_attributes(int from, int to, const struct stat& source) {
  // The owner first: a change of owner clears set-id bits and file capabilities.
  const mode_t mode = keep_owner(source, [to](uid_t uid, gid_t gid) { return ::fchown(to, uid, gid) == 0; });
  keep_extended_attributes(from, to);
  ::fchmod(to, mode);
  const timespec times[2] = {source.st_atim, source.st_mtim};
  ::futimens(to, times);
}

void keep_node_attributes(int made, const struct stat& source) {
  // A descriptor opened with O_PATH serves no fchown or fchmod; its name in
  // /proc reaches the same entry, and no other.
  const std::string entry = "/proc/self/fd/" + std::to_string(made);
  const mode_t mode =
      keep_owner(source, [&entry](uid_t uid, gid_t gid) { return ::chown(entry.c_str(), uid, gid) == 0; });
  ::chmod(entry.c_str(), mode);
  const timespec times[2] = {source.st_atim, source.st_mtim};
  ::utimensat(AT_FDCWD, entry.c_str(), times, 0);
}

void keep_link_attributes(int folder, const char* name, const struct stat& source) {
  keep_owner(source, [folder, name](uid_t uid, gid_t gid) {
    return ::fchownat(folder, name, uid, gid, AT_SYMLINK_NOFOLLOW) == 0;
  });
  const timespec times[2] = {source.st_atim, source.st_mtim};
  ::utimensat(folder, name, times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace kovel::file_manager
