#include "platform/private_directory.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "util/os_error.h"

namespace kovel::platform {

namespace {

Error refusal(const std::filesystem::path& directory, std::string_view reason) {
  return error(fmt::format("{}: {}", directory.string(), reason));
}

}  // namespace

std::filesystem::path temporary_folder() {
  std::error_code failure;
  auto folder = std::filesystem::temp_directory_path(failure);
  return failure ? std::filesystem::path("/tmp") : folder;
}

Result<UniqueFd> open_private_directory(const std::filesystem::path& directory) {
  struct stat seen {};
  if (::lstat(directory.c_str(), &seen) != 0) return os_failure(errno);
  if (S_ISLNK(seen.st_mode)) return refusal(directory, "is a symbolic link");
  if (!S_ISDIR(seen.st_mode)) return refusal(directory, "is not a directory");
  if (seen.st_uid != ::geteuid()) return refusal(directory, "belongs to another user");
  if (seen.st_mode & (S_IWGRP | S_IWOTH)) return refusal(directory, "is writable by other users");

  UniqueFd opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened) return os_failure(errno);
  // What was opened must be what was checked, not a directory put in its
  // place in between.
  struct stat held {};
  if (::fstat(opened.get(), &held) != 0) return os_failure(errno);
  if (held.st_dev != seen.st_dev || held.st_ino != seen.st_ino) return refusal(directory, "was replaced");
  return opened;
}

Result<UniqueFd> make_private_directory(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& component : directory) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return os_failure(errno);
  }
  return open_private_directory(directory);
}

}  // namespace kovel::platform
