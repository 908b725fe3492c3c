#include "file_manager/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "file_manager/copy_tree.h"
#include "file_manager/entry_changes.h"
#include "file_manager/free_name.h"
#include "file_manager/path_split.h"
#include "file_manager/remove_tree.h"
#include "platform/mount_table.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"
#include "util/os_error.h"

namespace kovel::file_manager {
namespace {

using platform::UniqueFd;

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The deepest part of path that names something: path itself, or a parent.
std::string existing_part(std::string_view path) {
  std::string part(path);
  for (;;) {
    struct stat target {};
    if (::stat(part.empty() ? "." : part.c_str(), &target) == 0) return part.empty() ? "." : part;
    const auto parent = parent_path(part);
    if (!parent) return part.empty() ? "." : part;
    part = std::string(*parent);
  }
}

enum class Transfer { move, copy };

// Where each source goes: dest joined with its name, under a free name.
Result<std::string> destination_for(std::string_view source, std::string_view dest, Transfer transfer) {
  const auto name = final_component(source);
  if (!name) return error("bad source");
  if (lies_within(dest, source))
    return error(transfer == Transfer::move ? "cannot move a folder into itself" : "cannot copy a folder into itself");
  return free_destination_name(join_path(dest, *name));
}

bool is_own_folder(const std::string& path) {
  struct stat own {};
  return ::lstat(path.c_str(), &own) == 0 && S_ISDIR(own.st_mode);
}

// A file system mounted inside a folder would be copied whole, and a move or
// a trash would send it to the trash still mounted. The copy itself refuses
// one it meets that the table did not show.
bool holds_mount_point(const std::string& source) {
  if (!is_own_folder(source)) return false;
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(source.c_str(), nullptr), std::free);
  const auto table = platform::read_mount_table();
  return real && table && platform::has_mount_below(*table, real.get());
}

// Across file systems: a copy, then the source to the trash. A source the
// trash would not take is not copied; a copy that fails, or whose source the
// trash still refused, is taken back, so that the entry is never in two
// places nor arrives in part.
Result<void> move_by_copy(const std::string& source, const std::string& target) {
  if (holds_mount_point(source)) return error("cannot move a folder that holds a mounted file system");
  if (auto trashable = platform::check_trashable(source); !trashable) return trashable;
  if (auto copied = copy_tree(source, target, FailedCopy::taken_back); !copied) return copied;
  Result<void> trashed = platform::move_to_trash({source});
  if (!trashed) static_cast<void>(remove_tree(target));
  return trashed;
}

Result<void> copy_entry(const std::string& source, const std::string& target) {
  if (holds_mount_point(source)) return error(std::string(copy_holds_a_mount));
  return copy_tree(source, target);
}

Result<void> move_entry(const std::string& source, const std::string& target) {
  // A folder, as a copy would, makes a destination that is not there yet; a file does not.
  if (is_own_folder(source))
    if (auto made = make_parent_folders(target); !made) return made;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int code = errno;
  // Only another file system calls for a copy: after any other failure the
  // entry would end up in two places, or a folder copied into itself.
  if (code == EINVAL) return rename_no_replace(source, target);  // no RENAME_NOREPLACE here
  if (code != EXDEV) return os_failure(code);
  return move_by_copy(source, target);
}

Result<std::size_t> transfer_entries(const std::vector<std::string>& sources, std::string_view dest,
                                     Transfer transfer) {
  for (const std::string& source : sources) {
    Result<std::string> target = destination_for(source, dest, transfer);
    if (!target) return error(target.error());
    Result<void> done = transfer == Transfer::move ? move_entry(source, *target) : copy_entry(source, *target);
    if (!done) return error(done.error());
  }
  return sources.size();
}

}  // namespace

bool lies_within(std::string_view dest, std::string_view source) {
  const std::string source_text(source);
  struct stat source_entry {};
  if (::lstat(source_text.c_str(), &source_entry) != 0) return false;
  std::string part = existing_part(dest);
  struct stat here {};
  if (::stat(part.c_str(), &here) != 0) return false;
  if (same_entry(here, source_entry)) return true;
  if (!S_ISDIR(here.st_mode)) {
    const auto parent = parent_path(part);
    part = parent && !parent->empty() ? std::string(*parent) : std::string(".");
  }
  UniqueFd folder(::open(part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // Bounded, in case ".." never reaches a folder that is its own parent.
  for (int step = 0; folder && step < 4096; ++step) {
    if (::fstat(folder.get(), &here) != 0) return false;
    if (same_entry(here, source_entry)) return true;
    UniqueFd up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (!up || ::fstat(up.get(), &above) != 0 || same_entry(above, here)) return false;
    folder = std::move(up);
  }
  return false;
}

Result<std::size_t> move_entries(const std::vector<std::string>& sources, std::string_view dest) {
  return transfer_entries(sources, dest, Transfer::move);
}

Result<std::size_t> copy_entries(const std::vector<std::string>& sources, std::string_view dest) {
  return transfer_entries(sources, dest, Transfer::copy);
}

Result<std::size_t> trash_entries(const std::vector<std::string>& paths) {
  // The whole list is judged before anything goes to the trash.
  for (const std::string& path : paths) {
    // Relative to the working folder, "" or "." would trash what happens to be there.
    if (!path.starts_with('/') || !final_component(path)) return error("bad path");
    // Emptying the trash would then erase the mounted file system itself.
    if (holds_mount_point(path)) return error("cannot trash a folder that holds a mounted file system");
    if (auto trashable = platform::check_trashable(path); !trashable) return error(trashable.error());
  }
  if (auto trashed = platform::move_to_trash(paths); !trashed) return error(trashed.error());
  return paths.size();
}

}  // namespace kovel::file_manager
