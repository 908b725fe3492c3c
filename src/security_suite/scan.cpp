#include "security_suite/scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "security_suite/test_file.h"
#include "util/utf8.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;

using FolderId = std::pair<dev_t, ino_t>;

// The names in the folder, read whole and closed before any is visited, so
// that a deep tree holds no more than one listing open at a time.
std::optional<std::vector<std::string>> list_folder(const fs::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return names;
}

void test_one(const fs::path& path, ScanTally& tally) {
  ++tally.scanned;
  if (const auto signature = eicar_test(path))
    tally.hits.push_back({{"path", path_text(path)}, {"signature", *signature}});
}

bool holds_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

void walk(const fs::path& path, ScanTally& tally, std::set<FolderId>& entered) {
  struct stat seen {};
  if (holds_nul(path) || ::stat(path.c_str(), &seen) != 0 || !S_ISDIR(seen.st_mode)) {
    test_one(path, tally);
    return;
  }
  if (!entered.emplace(seen.st_dev, seen.st_ino).second) return;
  const auto names = list_folder(path);
  if (!names) return;
  for (const std::string& name : *names) walk(path / name, tally, entered);
}

}  // namespace

std::string path_text(const fs::path& path) { return utf8::replace_invalid(path.native()); }

void scan_tree(const fs::path& root, ScanTally& tally) {
  std::set<FolderId> entered;
  walk(root, tally, entered);
}

void scan_top_level(const fs::path& folder, ScanTally& tally) {
  struct stat seen {};
  if (holds_nul(folder) || ::stat(folder.c_str(), &seen) != 0 || !S_ISDIR(seen.st_mode)) return;
  const auto names = list_folder(folder);
  if (!names) return;
  for (const std::string& name : *names) test_one(folder / name, tally);
}

}  // namespace kovel::security_suite
