#include "downloads/download_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/private_directory.h"
#include "util/os_error.h"

namespace kovel::downloads {
namespace {

Result<platform::UniqueFd> private_folder(const std::filesystem::path& folder) {
  // The parent too: whoever owns it could rename the folder away under us.
  if (auto parent = platform::make_private_directory(folder.parent_path()); !parent) return error(parent.error());
  return platform::make_private_directory(folder);
}

}  // namespace

std::filesystem::path user_temporary_directory() {
  return platform::temporary_folder() / fmt::format("kovel-{}", ::geteuid());
}

Result<std::filesystem::path> create_download_file(std::string_view folder_name, std::string_view name) {
  const std::filesystem::path folder = user_temporary_directory() / folder_name;
  auto opened_folder = private_folder(folder);
  if (!opened_folder) return error(opened_folder.error());
  const std::string file_name(name);
  // Always a new file: one left from an earlier download may still be
  // running as an installer, or carry the executable bit from its launch.
  if (::unlinkat(opened_folder->get(), file_name.c_str(), 0) != 0 && errno != ENOENT) return os_failure(errno);
  platform::UniqueFd file(
      ::openat(opened_folder->get(), file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return os_failure(errno);
  return folder / file_name;
}

Result<void> append_to_download(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return os_failure(errno);
  struct stat before {};
  if (::fstat(file.get(), &before) != 0) return os_failure(errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    const int failure = count < 0 ? errno : EIO;
    if (written > 0) (void)::ftruncate(file.get(), before.st_size);
    return os_failure(failure);
  }
  return {};
}

std::optional<std::uint64_t> download_size(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace kovel::downloads
