#include "system_monitor/autostart_entries.h"

#include <fcntl.h>
#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/base_directories.h"
#include "platform/program_search.h"
#include "platform/unique_fd.h"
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

// An entry of many translations stays far below this.
constexpr std::size_t max_entry_size = std::size_t{1024} * 1024;

// What an autostart folder's file gave: its bytes, or why there are none.
struct EntryFile {
  enum { unread, too_large, read } state = unread;
  std::string bytes;
};

// The bytes of a regular file of at most max_entry_size, links followed.
// What the name leads to is held without being opened (O_PATH runs no
// device's open and waits on no FIFO), and read through that hold only
// when it is a regular file.
EntryFile read_entry_file(const fs::path& file) {
  const platform::UniqueFd held(::open(file.c_str(), O_PATH | O_CLOEXEC));
  struct stat status {};
  if (!held || fstat(held.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  if (static_cast<std::uint64_t>(status.st_size) > max_entry_size) return {EntryFile::too_large};
  const std::string opened = "/proc/self/fd/" + std::to_string(held.get());
  const platform::UniqueFd fd(::open(opened.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return {};
  EntryFile entry{EntryFile::read};
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return {};
    if (count == 0) return entry;
    entry.bytes.append(buffer, static_cast<std::size_t>(count));
    if (entry.bytes.size() > max_entry_size) return {EntryFile::too_large};  // it grew while we read
  }
}

std::string text_of(GKeyFile* file, const char* key) {
  gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
  std::string text = value ? utf8::replace_invalid(value) : std::string();
  g_free(value);
  return text;
}

bool is_false(GKeyFile* file, const char* key) {
  GError* failure = nullptr;
  const bool value = g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, key, &failure);
  const bool read = failure == nullptr;
  g_clear_error(&failure);
  return read && !value;
}

std::vector<std::string> list_of(GKeyFile* file, const char* key) {
  gchar** values = g_key_file_get_string_list(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr, nullptr);
  std::vector<std::string> list;
  for (gchar** value = values; value && *value; ++value) list.emplace_back(*value);
  g_strfreev(values);
  return list;
}

// The desktop names in their order decide: the first named in OnlyShowIn
// shows the entry, the first named in NotShowIn hides it; when none is
// named, an OnlyShowIn list alone hides it.
bool shown_in(GKeyFile* file, const std::vector<std::string>& desktops) {
  const std::vector<std::string> only = list_of(file, G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN);
  const std::vector<std::string> never = list_of(file, G_KEY_FILE_DESKTOP_KEY_NOT_SHOW_IN);
  for (const std::string& desktop : desktops) {
    if (std::find(only.begin(), only.end(), desktop) != only.end()) return true;
    if (std::find(never.begin(), never.end(), desktop) != never.end()) return false;
  }
  return only.empty();
}

// TryExec names a program that must be there: a path as it is, a name on PATH.
bool try_exec_found(GKeyFile* file) {
  gchar* program = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr);
  if (!program) return true;
  const std::optional<std::string> found = platform::find_program(program);
  g_free(program);
  return found && platform::is_executable_file(*found);
}

// Whether the desktop starts the entry at log-in.
bool starts(GKeyFile* file, const std::vector<std::string>& desktops) {
  if (g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr)) return false;
  if (is_false(file, "X-GNOME-Autostart-enabled")) return false;
  return shown_in(file, desktops) && try_exec_found(file);
}

// A file of an autostart folder as the desktop takes it. One it cannot read
// as an entry (no regular file, a dangling link, unreadable, no key file)
// is passed over, and an entry of that name further down starts in its
// place. One it reads takes the name, whether it starts or not; so does
// one past the size cap, which the desktop reads and this listing does not.
struct FolderFile {
  bool takes_name = false;
  std::optional<json> entry;  // when it starts
};

FolderFile read_entry(const fs::path& file, std::string_view user, const std::vector<std::string>& desktops) {
  const EntryFile read = read_entry_file(file);
  if (read.state != EntryFile::read) return {read.state == EntryFile::too_large};
  const std::unique_ptr<GKeyFile, KeyFileRelease> keys(g_key_file_new());
  if (!g_key_file_load_from_data(keys.get(), read.bytes.data(), read.bytes.size(), G_KEY_FILE_NONE, nullptr)) return {};
  if (!starts(keys.get(), desktops)) return {true};
  std::string name = text_of(keys.get(), G_KEY_FILE_DESKTOP_KEY_NAME);
  if (name.empty()) name = utf8::replace_invalid(file.stem().string());
  return {true, json{{"Command", text_of(keys.get(), G_KEY_FILE_DESKTOP_KEY_EXEC)},
                     {"Location", utf8::replace_invalid(file.string())},
                     {"Name", std::move(name)},
                     {"User", user}}};
}

// The winning file of every name: the first folder whose file takes it.
void collect(const fs::path& folder, std::string_view user, const std::vector<std::string>& desktops,
             std::map<std::string, std::optional<json>>& entries) {
  std::error_code failed;
  for (const fs::directory_entry& file : fs::directory_iterator(folder, failed)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() != ".desktop" || entries.contains(name)) continue;
    FolderFile found = read_entry(file.path(), user, desktops);
    if (found.takes_name) entries.emplace(name, std::move(found.entry));
  }
}

std::string own_user_name() {
  std::vector<char> buffer(std::size_t{16} * 1024);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result) return {};
  return utf8::replace_invalid(result->pw_name);
}

}  // namespace

AutostartFolders autostart_folders() {
  AutostartFolders folders;
  if (const auto config = platform::user_config_directory()) folders.user = *config / "autostart";
  for (const fs::path& folder : platform::system_config_directories()) folders.system.push_back(folder / "autostart");
  folders.user_name = own_user_name();
  if (const char* desktops = std::getenv("XDG_CURRENT_DESKTOP")) {
    gchar** names = g_strsplit(desktops, ":", -1);
    for (gchar** name = names; *name; ++name)
      if (**name != '\0') folders.desktops.emplace_back(*name);
    g_strfreev(names);
  }
  return folders;
}

json autostart_entries(const AutostartFolders& folders) {
  std::map<std::string, std::optional<json>> entries;
  if (folders.user) collect(*folders.user, folders.user_name, folders.desktops, entries);
  for (const fs::path& folder : folders.system) collect(folder, every_user, folders.desktops, entries);
  json list = json::array();
  for (auto& [file, entry] : entries)
    if (entry) list.push_back(std::move(*entry));
  return list;
}

}  // namespace kovel::system_monitor
