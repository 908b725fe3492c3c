/*
 * Creates and renames entries with system calls that refuse a taken name themselves, so no gap
 * opens between a check and the change: O_EXCL for files, mkdir for folders, RENAME_NOREPLACE for
 * renames. make_folders and make_parent_folders call each other, climbing until a folder exists
 * and then creating downwards. rename_entry goes through rename_no_replace, which turns to
 * fallback_rename only on EINVAL.
 */
#include "file_manager/entry_changes.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_manager/path_split.h"
#include "util/os_error.h"

namespace kovel::file_manager {
namespace {

// lstat looks at the link itself, so a link whose target is gone still counts as existing.
bool exists(const std::string& path) {
  struct stat own {};
  return ::lstat(path.c_str(), &own) == 0;
}

bool is_folder(const std::string& path) {
  struct stat target {};
  return ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

// The kernel refuses RENAME_NOREPLACE with EINVAL on file systems without it.
Result<void> fallback_rename(const std::string& from, const std::string& to) {
  struct stat source {};
  if (::lstat(from.c_str(), &source) != 0) return os_failure(errno);
  if (!S_ISDIR(source.st_mode)) {
    // link fails with EEXIST when the target name is taken, which makes this path free of any
    // separate check. Other failures, such as a file system without hard links, go on to the
    // checked rename below.
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) != 0) return os_failure(errno);
      return {};
    }
    if (errno == EEXIST) return os_failure(EEXIST);
  }
  if (exists(to)) return os_failure(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return os_failure(errno);
  return {};
}

}  // namespace

Result<void> make_folders(std::string_view path) {
  const std::string text(path);
  if (text.empty() || is_folder(text)) return {};
  // With only "a" present, "a/b/c" climbs to "a", then makes "a/b" and last "a/b/c".
  if (auto made = make_parent_folders(path); !made) return made;
  if (::mkdir(text.c_str(), 0777) == 0) return {};
  // Someone else may have made the folder since the check above, which is as good as making it
  // here.
  if (errno == EEXIST && is_folder(text)) return {};
  return os_failure(errno);
}

Result<void> make_parent_folders(std::string_view path) {
  const auto parent = parent_path(path);
  if (!parent || parent->empty()) return {};
  return make_folders(*parent);
}

Result<void> create_file(std::string_view path) {
  const std::string text(path);
  const int fd = ::open(text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure(errno);
  if (::close(fd) != 0) return os_failure(errno);
  return {};
}

Result<void> create_folder(std::string_view path) {
  if (auto made = make_parent_folders(path); !made) return made;
  const std::string text(path);
  if (::mkdir(text.c_str(), 0777) != 0) return os_failure(errno);
  return {};
}

Result<void> rename_no_replace(std::string_view from, std::string_view to) {
  const std::string source(from), target(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno == EINVAL) return fallback_rename(source, target);
  return os_failure(errno);
}

bool is_acceptable_name(std::string_view name) {
  // The length 10 is given because the set ends in a NUL, where a plain literal would stop.
  return !name.empty() && name.find_first_of(std::string_view("/\\:*?\"<>|\0", 10)) == std::string_view::npos;
}

Result<std::string> rename_entry(std::string_view path, std::string_view name) {
  if (!is_acceptable_name(name)) return error("invalid name");
  std::string target = with_final_component(path, name);
  // This gives the readable message, also when the name is unchanged; an entry that appears later
  // is still refused by the rename.
  if (exists(target)) return error("a file with this name already exists");
  if (auto renamed = rename_no_replace(path, target); !renamed) return error(renamed.error());
  return target;
}

}  // namespace kovel::file_manager
