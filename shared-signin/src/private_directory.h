// The shared sign-in directory as a checked, open directory. Its fallback
// place under the temporary folder has a name anybody can predict, so
// before any file in it is touched it must be a real directory (no symbolic
// link), owned by this user and writable by nobody else; every file in it is
// then reached through the open directory, never through a path that could
// be swapped underneath.
#pragma once

#include <filesystem>

#include "util/result.h"

namespace kovel::signin {

// Owns one file descriptor; closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens an existing directory that passes the checks above.
Result<UniqueFd> open_private_directory(const std::filesystem::path& directory);

// Creates the directory and every missing parent with mode 0700, then opens
// it as open_private_directory does.
Result<UniqueFd> make_private_directory(const std::filesystem::path& directory);

}  // namespace kovel::signin
