#include "system_monitor/autostart_entries.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "util/utf8.h"

namespace kovel::system_monitor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// System entries are everyone's, as the common start-up folder is.
constexpr std::string_view every_user = "Public";

struct KeyFileRelease {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

std::string text_of(GKeyFile* file, const char* key) {
  gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
  std::string text = value ? utf8::replace_invalid(value) : std::string();
  g_free(value);
  return text;
}

// The entry's fields; nothing when it is hidden or unreadable. A hidden
// entry still takes the place of the entries of that name below it.
std::optional<json> read_entry(const fs::path& file, std::string_view user) {
  const std::unique_ptr<GKeyFile, KeyFileRelease> keys(g_key_file_new());
  if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  if (g_key_file_get_boolean(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr))
    return std::nullopt;
  std::string name = text_of(keys.get(), G_KEY_FILE_DESKTOP_KEY_NAME);
  if (name.empty()) name = utf8::replace_invalid(file.stem().string());
  return json{{"Command", text_of(keys.get(), G_KEY_FILE_DESKTOP_KEY_EXEC)},
              {"Location", utf8::replace_invalid(file.string())},
              {"Name", std::move(name)},
              {"User", user}};
}

// The winning file of every name: the first folder that has it.
void collect(const fs::path& folder, std::string_view user, std::map<std::string, std::optional<json>>& entries) {
  std::error_code failed;
  for (const fs::directory_entry& file : fs::directory_iterator(folder, failed)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() != ".desktop" || entries.contains(name)) continue;
    entries.emplace(name, read_entry(file.path(), user));
  }
}

std::string own_user_name() {
  std::vector<char> buffer(16 * 1024);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result) return {};
  return utf8::replace_invalid(result->pw_name);
}

}  // namespace

AutostartFolders autostart_folders() {
  AutostartFolders folders;
  folders.user = fs::path(g_get_user_config_dir()) / "autostart";
  for (const gchar* const* folder = g_get_system_config_dirs(); *folder; ++folder)
    folders.system.push_back(fs::path(*folder) / "autostart");
  folders.user_name = own_user_name();
  return folders;
}

json autostart_entries(const AutostartFolders& folders) {
  std::map<std::string, std::optional<json>> entries;
  collect(folders.user, folders.user_name, entries);
  for (const fs::path& folder : folders.system) collect(folder, every_user, entries);
  json list = json::array();
  for (auto& [file, entry] : entries)
    if (entry) list.push_back(std::move(*entry));
  return list;
}

}  // namespace kovel::system_monitor
