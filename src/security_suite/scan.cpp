#include "security_suite/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "platform/pseudo_file_systems.h"
#include "platform/unique_fd.h"
#include "security_suite/regular_file.h"
#include "security_suite/test_file.h"
#include "util/utf8.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;
using platform::UniqueFd;

using FolderId = std::pair<dev_t, ino_t>;

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

// How many folders of the walk stay open: the deepest ones. A folder above
// them is opened again on the way back, from the one below it, or, where
// that was entered through a link, down the way the walk came from the
// nearest open folder above. Such a way back also keeps open the folders 16,
// 32, 64, ... levels above where it leads, while fewer than most_kept are
// open, so that climbing D levels each entered through a link opens some
// D log D folders, not D². A walk of any depth holds no more than
// open_levels + most_kept folders open at once.
constexpr std::size_t open_levels = 16;
constexpr std::size_t most_kept = 24;

// One folder the walk is in: its entries are opened relative to it, never
// through a path, so how long the path grows never matters.
struct Level {
  UniqueFd folder;          // closed while the walk is far below it
  FolderId id;              // what the folder must be when it is opened again
  std::string name;         // its name in the folder above; the root's is the root
  std::size_t path_length;  // of the path text up to it
  std::vector<std::string> names;
  std::size_t next = 0;
};

struct OpenFolder {
  UniqueFd folder;
  FolderId id;
};

FolderId id_of(const struct stat& seen) { return {seen.st_dev, seen.st_ino}; }

// A path with a NUL in it would open the file named by its first part.
bool holds_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

// The folder name names in folder (links followed), unless it lies on a
// pseudo file system.
std::optional<OpenFolder> open_folder(int folder, const char* name, const platform::PseudoFileSystems& pseudo) {
  UniqueFd opened(::openat(folder, name, folder_flags));
  struct stat seen {};
  if (!opened || pseudo.holds(opened.get()) || ::fstat(opened.get(), &seen) != 0) return std::nullopt;
  return OpenFolder{std::move(opened), id_of(seen)};
}

// The names in the open folder, read whole, through a listing of its own
// that is closed before any is visited.
std::optional<std::vector<std::string>> list_folder(int folder) {
  const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return std::nullopt;
  DIR* listing = ::fdopendir(listed);
  if (!listing) {
    ::close(listed);
    return std::nullopt;
  }
  ::rewinddir(listing);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return names;
}

// The path text of an entry: the folder's joined with its name.
void join(std::string& path, const std::string& name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

void count_and_test(const std::string& path, UniqueFd file, ScanTally& tally) {
  ++tally.scanned;
  if (!file) return;
  if (const auto signature = test_open_file(file.get()))
    tally.hits.push_back({{"path", utf8::replace_invalid(path)}, {"signature", *signature}});
}

class Walk {
 public:
  explicit Walk(ScanTally& tally) : tally_(tally) {}

  void run(const std::string& root) {
    path_ = root;
    struct stat seen {};
    auto opened = holds_nul(root) || ::stat(root.c_str(), &seen) != 0 || !S_ISDIR(seen.st_mode)
                      ? std::nullopt
                      : open_folder(AT_FDCWD, root.c_str(), pseudo_);
    if (!opened) {
      if (!S_ISDIR(seen.st_mode)) count_and_test(root, open_regular_file(root, pseudo_), tally_);
      return;
    }
    enter(std::move(*opened), root);
    while (!levels_.empty()) step();
  }

 private:
  // Visits the next entry of the deepest folder, or leaves it when none is left.
  void step() {
    Level& level = levels_.back();
    if (level.next >= level.names.size()) {
      leave();
      return;
    }
    const std::string name = std::move(level.names[level.next++]);
    path_.resize(level.path_length);
    join(path_, name);
    struct stat seen {};
    if (::fstatat(level.folder.get(), name.c_str(), &seen, 0) == 0 && S_ISDIR(seen.st_mode)) {
      if (auto opened = open_folder(level.folder.get(), name.c_str(), pseudo_)) enter(std::move(*opened), name);
      return;
    }
    count_and_test(path_, open_regular_file_at(level.folder.get(), name, pseudo_), tally_);
  }

  // No folder is entered twice, so a cycle of links ends.
  void enter(OpenFolder opened, const std::string& name) {
    if (!entered_.insert(opened.id).second) return;
    auto names = list_folder(opened.folder.get());
    if (!names) return;
    levels_.push_back({UniqueFd(), opened.id, name, path_.size(), std::move(*names)});
    hold(levels_.back(), std::move(opened.folder));
    if (levels_.size() > open_levels) let_go(levels_[levels_.size() - 1 - open_levels]);
  }

  void leave() {
    UniqueFd below = let_go(levels_.back());
    levels_.pop_back();
    if (levels_.empty() || levels_.back().folder) return;
    if (!reopen(below.get())) levels_.back().names.clear();
  }

  // Opens the folder now deepest again; false when the tree has changed so
  // that it is no longer there.
  bool reopen(int below) {
    const std::size_t top = levels_.size() - 1;
    if (auto parent = open_folder(below, "..", pseudo_); parent && parent->id == levels_[top].id) {
      hold(levels_[top], std::move(parent->folder));
      return true;
    }
    std::size_t from = top;
    while (from > 0 && !levels_[from - 1].folder) --from;
    int base = from == 0 ? AT_FDCWD : levels_[from - 1].folder.get();
    UniqueFd passed;  // the last folder on the way, when it is not kept
    for (std::size_t at = from; at <= top; ++at) {
      auto opened = open_folder(base, levels_[at].name.c_str(), pseudo_);
      if (!opened || opened->id != levels_[at].id) return false;
      const std::size_t height = top - at;
      if (height < open_levels || (std::has_single_bit(height) && open_ < most_kept)) {
        hold(levels_[at], std::move(opened->folder));
        base = levels_[at].folder.get();
      } else {
        passed = std::move(opened->folder);
        base = passed.get();
      }
    }
    return true;
  }

  void hold(Level& level, UniqueFd folder) {
    if (!level.folder) ++open_;
    level.folder = std::move(folder);
  }

  UniqueFd let_go(Level& level) {
    if (level.folder) --open_;
    return std::move(level.folder);
  }

  ScanTally& tally_;
  const platform::PseudoFileSystems pseudo_;
  std::set<FolderId> entered_;
  std::vector<Level> levels_;
  std::size_t open_ = 0;  // levels whose folder is open
  std::string path_;
};

}  // namespace

std::string path_text(const fs::path& path) { return utf8::replace_invalid(path.native()); }

void scan_tree(const fs::path& root, ScanTally& tally) { Walk(tally).run(root.native()); }

void scan_top_level(const fs::path& folder, ScanTally& tally) {
  const platform::PseudoFileSystems pseudo;
  if (holds_nul(folder.native())) return;
  const auto opened = open_folder(AT_FDCWD, folder.c_str(), pseudo);
  if (!opened) return;
  const auto names = list_folder(opened->folder.get());
  if (!names) return;
  std::string path;
  for (const std::string& name : *names) {
    path = folder.native();
    join(path, name);
    count_and_test(path, open_regular_file_at(opened->folder.get(), name, pseudo), tally);
  }
}

}  // namespace kovel::security_suite
