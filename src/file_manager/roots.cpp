/*
 * Gathers the starting points as JSON: roots() joins the mounts picked from the mount table with
 * the home folder and the well-known folders found on disk. Paths stay in their system form while
 * they are compared and tested, and go through shown_path only when put into the answer. What
 * cannot be learned shortens the answer instead of failing it: without a mount table, "/" is the
 * only drive.
 */
#include "file_manager/roots.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "config/build_settings.h"
#include "file_manager/path_split.h"
#include "file_manager/shown_path.h"
#include "platform/base_directories.h"
#include "util/utf8.h"

namespace kovel::file_manager {
namespace {

using nlohmann::json;

struct Place {
  std::string_view id;
  std::string_view folder;  // the English name under home
};

constexpr Place well_known_places[] = {
    {"desktop", "Desktop"},   {"documents", "Documents"}, {"downloads", "Downloads"},
    {"pictures", "Pictures"}, {"music", "Music"},         {"videos", "Videos"},
};

// Lets "/home/u/" equal "/home/u" when place_folder compares them; a lone "/" is kept.
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  return path;
}

// stat follows links, so a link to a folder counts.
bool is_existing_folder(const std::string& path) {
  struct stat target {};
  return ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

std::optional<std::string> place_folder(const Place& place, std::string_view home) {
  if (home.empty()) return std::string(place.folder);
  std::optional<std::string> chosen = platform::base_directory(place.id, config::identifier);
  if (!chosen) return join_path(home, place.folder);
  // A folder set to home would otherwise list home a second time under another id.
  if (without_trailing_slashes(*chosen) == without_trailing_slashes(home)) return std::nullopt;
  return chosen;
}

std::string user_name() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with found left null, so both are tested.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  // pw_name points into buffer, so the name has to be copied out before the function returns.
  return found->pw_name;
}

// Home as the environment gives it; unset or not UTF-8, none.
std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (!home || !utf8::is_valid(home)) return {};
  return home;
}

}  // namespace

std::vector<std::string> user_visible_mounts(const std::vector<platform::MountEntry>& table, std::string_view user) {
  std::vector<std::string> prefixes = {"/media/", "/mnt/"};
  if (!user.empty()) prefixes.push_back("/run/media/" + std::string(user) + "/");
  std::vector<std::string> mounts = {"/"};
  for (const platform::MountEntry& mount : table) {
    const std::string_view point = mount.mount_point;
    const bool visible = std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
      // The size test asks for something after the prefix: "/mnt/usb" passes, "/mnt/" does not.
      return point.size() > prefix.size() && point.starts_with(prefix);
    });
    // The list already starts with "/", and a point mounted over twice is in the table twice, so
    // each is looked up first.
    if (visible && std::find(mounts.begin(), mounts.end(), point) == mounts.end()) mounts.emplace_back(point);
  }
  return mounts;
}

json places(std::string_view home) {
  json found = json::array({{{"id", "home"}, {"path", shown_path(home)}}});
  for (const Place& place : well_known_places) {
    const std::optional<std::string> folder = place_folder(place, home);
    if (folder && is_existing_folder(*folder))
      found.push_back({{"id", std::string(place.id)}, {"path", shown_path(*folder)}});
  }
  return found;
}

json roots() {
  json drives = json::array();
  const auto table = platform::read_mount_table();
  for (const std::string& mount :
       user_visible_mounts(table ? *table : std::vector<platform::MountEntry>{}, user_name())) {
    const std::string shown = shown_path(mount);
    drives.push_back({{"name", shown}, {"path", shown}});
  }
  return {{"drives", std::move(drives)}, {"places", places(home_folder())}, {"sep", "/"}};
}

}  // namespace kovel::file_manager
