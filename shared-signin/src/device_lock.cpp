#include "shared-signin/src/device_lock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/private_directory.h"
#include "util/os_error.h"

namespace kovel::shared_signin {
namespace {

constexpr const char* lock_name = "device.lock";

struct FileIdentity {
  dev_t device;
  ino_t inode;
};

FileIdentity identity_of(const struct stat& status) { return {status.st_dev, status.st_ino}; }

std::chrono::nanoseconds age_of(const struct stat& status) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::chrono::seconds(now.tv_sec - status.st_mtim.tv_sec) +
         std::chrono::nanoseconds(now.tv_nsec - status.st_mtim.tv_nsec);
}

// Deletes the lock file only while it is still the file `identity` names;
// true once that file is gone, whoever removed it.
bool unlink_if_same(int directory, FileIdentity identity) {
  struct stat current {};
  if (::fstatat(directory, lock_name, &current, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (current.st_dev != identity.device || current.st_ino != identity.inode) return true;
  return ::unlinkat(directory, lock_name, 0) == 0 || errno == ENOENT;
}

// True when the lock file found in the way was abandoned and is gone now,
// so that the next attempt may follow at once. A stale file that cannot be
// deleted counts as held, which keeps the wait bounded by the time-out.
bool broke_stale_lock(int directory) {
  struct stat found {};
  if (::fstatat(directory, lock_name, &found, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return device_lock_is_stale(age_of(found)) && unlink_if_same(directory, identity_of(found));
}

DeviceLockError file_error(std::string text) { return {DeviceLockError::Kind::FileError, std::move(text)}; }

}  // namespace

DeviceLockGuard::DeviceLockGuard(std::filesystem::path directory, dev_t device, ino_t inode)
    : directory_(std::move(directory)), device_(device), inode_(inode) {}

DeviceLockGuard::DeviceLockGuard(DeviceLockGuard&& other) noexcept
    : directory_(std::move(other.directory_)), device_(other.device_), inode_(other.inode_), armed_(other.armed_) {
  other.armed_ = false;
}

DeviceLockGuard::~DeviceLockGuard() { device_lock_release(*this); }

bool device_lock_is_stale(std::chrono::nanoseconds age) { return age > device_lock_stale_age; }

Outcome<DeviceLockGuard, DeviceLockError> acquire_device_lock(const std::filesystem::path& directory,
                                                              std::chrono::milliseconds timeout) {
  auto opened = platform::make_private_directory(directory);
  if (!opened) return file_error(opened.error());
  const int folder = opened->get();
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    platform::UniqueFd lock(::openat(folder, lock_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock) {
      struct stat created {};
      if (::fstat(lock.get(), &created) != 0) {
        const int code = errno;
        ::unlinkat(folder, lock_name, 0);
        return file_error(os_error_text(code));
      }
      // Nobody reads the holder's process id; a failed write still holds the lock.
      const std::string holder = fmt::format("{}\n", ::getpid());
      [[maybe_unused]] const auto written = ::write(lock.get(), holder.data(), holder.size());
      return DeviceLockGuard(directory, created.st_dev, created.st_ino);
    }
    if (errno != EEXIST) return file_error(os_error_text(errno));
    if (broke_stale_lock(folder)) continue;
    if (std::chrono::steady_clock::now() - start >= timeout)
      return DeviceLockError{DeviceLockError::Kind::TimedOut, {}};
    std::this_thread::sleep_for(device_lock_retry_pause);
  }
}

void device_lock_release(DeviceLockGuard& guard) {
  if (!guard.armed_) return;
  guard.armed_ = false;
  if (auto folder = platform::open_private_directory(guard.directory_))
    unlink_if_same(folder->get(), {guard.device_, guard.inode_});
}

}  // namespace kovel::shared_signin
