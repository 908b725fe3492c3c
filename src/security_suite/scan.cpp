#include "security_suite/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "platform/pseudo_file_systems.h"
#include "security_suite/test_file.h"
#include "util/utf8.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;

using FolderId = std::pair<dev_t, ino_t>;

struct Walk {
  ScanTally& tally;
  const platform::PseudoFileSystems pseudo;
  std::set<FolderId> entered;
};

bool holds_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

// Whether path names a folder, links followed; stat opens nothing.
bool is_folder(const fs::path& path) {
  struct stat seen {};
  return !holds_nul(path) && ::stat(path.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode);
}

// The names in the folder, read whole and closed before any is visited, so
// that a deep tree holds no more than one listing open at a time. Nothing
// when it cannot be listed, lies on a pseudo file system, or is in entered
// already (when entered is given).
std::optional<std::vector<std::string>> list_folder(const fs::path& folder, const platform::PseudoFileSystems& pseudo,
                                                    std::set<FolderId>* entered) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct stat seen {};
  DIR* listing = nullptr;
  if (pseudo.holds(descriptor) || ::fstat(descriptor, &seen) != 0 ||
      (entered && !entered->emplace(seen.st_dev, seen.st_ino).second) || !(listing = ::fdopendir(descriptor))) {
    ::close(descriptor);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return names;
}

void test_one(const fs::path& path, ScanTally& tally, const platform::PseudoFileSystems& pseudo) {
  ++tally.scanned;
  if (const auto signature = eicar_test(path, pseudo))
    tally.hits.push_back({{"path", path_text(path)}, {"signature", *signature}});
}

void walk(const fs::path& path, Walk& state) {
  if (!is_folder(path)) {
    test_one(path, state.tally, state.pseudo);
    return;
  }
  const auto names = list_folder(path, state.pseudo, &state.entered);
  if (!names) return;
  for (const std::string& name : *names) walk(path / name, state);
}

}  // namespace

std::string path_text(const fs::path& path) { return utf8::replace_invalid(path.native()); }

void scan_tree(const fs::path& root, ScanTally& tally) {
  Walk state{tally, platform::PseudoFileSystems(), {}};
  walk(root, state);
}

void scan_top_level(const fs::path& folder, ScanTally& tally) {
  const platform::PseudoFileSystems pseudo;
  if (!is_folder(folder)) return;
  const auto names = list_folder(folder, pseudo, nullptr);
  if (!names) return;
  for (const std::string& name : *names) test_one(folder / name, tally, pseudo);
}

}  // namespace kovel::security_suite
