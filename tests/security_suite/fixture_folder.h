// A scratch folder for the scans and the quarantine, made at run time and
// removed with all it holds; test files are written from the string the
// program puts together, never from a copy of ours.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "security_suite/test_file.h"
#include "support/temporary_folder.h"

namespace kovel::security_suite::testing {

class FixtureFolder {
 public:
  FixtureFolder() {
    if (folder_.path().empty()) throw std::runtime_error("no temporary folder");
  }

  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(std::string_view name) const { return path() / name; }

  // The file at name (parents made) holding bytes.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = path() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  std::filesystem::path fifo(std::string_view name) const {
    const std::filesystem::path file = path() / name;
    if (::mkfifo(file.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return file;
  }

 private:
  kovel::testing::TemporaryFolder folder_{"kovel-security-"};
};

inline std::string test_bytes() { return std::string(test_string()); }

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat seen {};
  if (::lstat(path.c_str(), &seen) != 0) return 0;
  return seen.st_mode & 07777;
}

}  // namespace kovel::security_suite::testing
