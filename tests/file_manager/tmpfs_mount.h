// A small tmpfs mounted on a folder for one test, taken off again when it
// goes (before the folder that holds it is removed), wherever the folder
// went meanwhile. Mounting needs root: mounted() tells whether it came up,
// so that a test can skip without it.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kovel::testing {

class TmpfsMount {
 public:
  explicit TmpfsMount(const std::string& folder) {
    std::filesystem::create_directories(folder);
    if (::mount("kovel-test", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return;
    // The mount's own root: a move that carried it into the trash must not leave it mounted there.
    root_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0) ::umount2(folder.c_str(), MNT_DETACH);
  }
  ~TmpfsMount() {
    if (root_ < 0) return;
    ::umount2(("/proc/self/fd/" + std::to_string(root_)).c_str(), MNT_DETACH);
    ::close(root_);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return root_ >= 0; }

 private:
  int root_ = -1;
};

}  // namespace kovel::testing
