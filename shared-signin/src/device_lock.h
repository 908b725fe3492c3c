// "device.lock": the one lock that serialises every change of the shared
// sign-in record, across all of the platform's programs and between the
// threads of each. Its file's existence means "held"; a file not written for
// more than 20 s is abandoned and anybody may break it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "util/outcome.h"

namespace kovel::shared_signin {

inline constexpr std::chrono::seconds device_lock_timeout{3};
inline constexpr std::chrono::seconds device_lock_stale_age{20};
inline constexpr std::chrono::milliseconds device_lock_retry_pause{40};

struct DeviceLockError {
  enum class Kind { TimedOut, FileError };
  Kind kind;
  std::string text;  // the I/O error text of a FileError
};

// Proof of holding the lock. It remembers which file it created (device and
// inode), so that releasing never deletes a lock that somebody else has
// broken and created afresh in the meantime. The file is not kept open.
class DeviceLockGuard {
 public:
  DeviceLockGuard(std::filesystem::path directory, dev_t device, ino_t inode);
  ~DeviceLockGuard();
  DeviceLockGuard(DeviceLockGuard&& other) noexcept;
  DeviceLockGuard& operator=(DeviceLockGuard&&) = delete;
  DeviceLockGuard(const DeviceLockGuard&) = delete;
  DeviceLockGuard& operator=(const DeviceLockGuard&) = delete;

  std::filesystem::path lock_path() const { return directory_ / "device.lock"; }
  bool armed() const { return armed_; }

 private:
  friend void device_lock_release(DeviceLockGuard& guard);

  std::filesystem::path directory_;
  dev_t device_;
  ino_t inode_;
  bool armed_ = true;
};

// A lock file of this age is abandoned: strictly more than 20 s, and never
// when its time lies in the future.
bool device_lock_is_stale(std::chrono::nanoseconds age);

// Creates the directory when needed, then takes the lock, waiting up to
// `timeout` (and at most one pause and one attempt beyond it) while
// somebody else holds it.
Outcome<DeviceLockGuard, DeviceLockError> acquire_device_lock(const std::filesystem::path& directory,
                                                              std::chrono::milliseconds timeout);

// Deletes the lock file when it is still the one the guard created, and
// disarms the guard; failures are ignored. Dropping the guard does the same.
void device_lock_release(DeviceLockGuard& guard);

}  // namespace kovel::shared_signin
