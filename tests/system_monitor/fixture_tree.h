// A folder tree made from a table of files and links, standing in for
// /proc, /sys, /etc or /dev; removed with all it holds when the owner goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "support/temporary_folder.h"

namespace kovel::system_monitor::testing {

// The paths are plain C strings so that a braced pair of texts is never
// read as a string's iterator range.
struct FixtureFile {
  FixtureFile(const char* path, std::string text) : path(path), text(std::move(text)) {}
  std::string path;  // relative to the tree
  std::string text;
};

struct FixtureLink {
  FixtureLink(const char* path, const char* target) : path(path), target(target) {}
  std::string path;
  std::string target;  // as the link holds it, usually relative
};

class FixtureTree {
 public:
  FixtureTree() : root_(folder_.path()) {
    if (root_.empty()) throw std::runtime_error("mkdtemp failed");
  }
  // Explicit, so that a braced pair of lists is never taken for a tree of its own.
  explicit FixtureTree(std::initializer_list<FixtureFile> files, std::initializer_list<FixtureLink> links = {})
      : FixtureTree() {
    for (const FixtureFile& file : files) write(file.path, file.text);
    for (const FixtureLink& link : links) this->link(link.path, link.target);
  }
  const std::filesystem::path& path() const { return root_; }
  std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }

  void write(std::string_view relative, std::string_view text) const {
    const std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  void folder(std::string_view relative) const { std::filesystem::create_directories(root_ / relative); }
  void link(std::string_view relative, std::string_view target) const {
    const std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_symlink(target, file);
  }

 private:
  kovel::testing::TemporaryFolder folder_{"kovel-fixture-"};
  const std::filesystem::path root_;
};

}  // namespace kovel::system_monitor::testing
