// A folder of files made by a test, removed with all it holds when the
// test ends: files, folders, links, hard links, FIFOs, sockets, device
// nodes and entry times, by relative path.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "support/temporary_folder.h"

namespace kovel::testing {

class FixtureTree {
 public:
  explicit FixtureTree(const std::filesystem::path& under = std::filesystem::temp_directory_path())
      : folder_("kovel-fm-", under), root_(folder_.path()) {
    if (root_.empty()) throw std::runtime_error("mkdtemp failed");
  }

  const std::filesystem::path& root() const { return root_; }
  std::string operator/(std::string_view relative) const { return (root_ / relative).string(); }

  std::string file(std::string_view relative, std::string_view content = {}) const {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string folder(std::string_view relative) const {
    std::filesystem::create_directories(root_ / relative);
    return (root_ / relative).string();
  }
  std::string link(std::string_view relative, const std::string& target) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::filesystem::create_symlink(target, root_ / relative);
    return (root_ / relative).string();
  }
  std::string fifo(std::string_view relative) const {
    const auto path = root_ / relative;
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return path.string();
  }
  std::string hard_link(std::string_view relative, const std::string& existing) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::filesystem::create_hard_link(existing, root_ / relative);
    return (root_ / relative).string();
  }
  // A socket or a device node (type S_IFSOCK, S_IFCHR or S_IFBLK); false
  // where the user may not make it.
  bool node(std::string_view relative, mode_t type, dev_t device = 0) const {
    return ::mknod((root_ / relative).c_str(), type | 0600, device) == 0;
  }
  // The entry's last-write time, the entry itself for a link.
  void set_modified(std::string_view relative, long seconds) const {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, (root_ / relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  bool exists(std::string_view relative) const {
    std::error_code ignored;
    return std::filesystem::symlink_status(root_ / relative, ignored).type() != std::filesystem::file_type::not_found;
  }
  std::string read(std::string_view relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  TemporaryFolder folder_;
  const std::filesystem::path root_;
};

}  // namespace kovel::testing
