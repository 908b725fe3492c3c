// A small tmpfs mounted on a folder for one test, taken off again when it
// goes (before the folder that holds it is removed). Mounting needs root:
// mounted() tells whether it came up, so that a test can skip without it.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace kovel::testing {

class TmpfsMount {
 public:
  explicit TmpfsMount(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    mounted_ = ::mount("kovel-test", folder_.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace kovel::testing
