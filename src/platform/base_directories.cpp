#include "platform/base_directories.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

namespace kovel::platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absolute_path(std::string_view text) {
  if (!text.starts_with('/')) return std::nullopt;
  return fs::path(text);
}

std::optional<fs::path> variable_path(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? absolute_path(value) : std::nullopt;
}

std::optional<fs::path> user_directory(const char* variable, const char* under_home) {
  if (auto chosen = variable_path(variable)) return chosen;
  const char* home = g_get_home_dir();
  auto base = home ? absolute_path(home) : std::nullopt;
  if (!base) return std::nullopt;
  return *base / under_home;
}

std::optional<std::string> text_of(const char* directory) {
  if (!directory) return std::nullopt;
  return std::string(directory);
}

std::optional<std::string> text_of(const std::optional<fs::path>& directory) {
  if (!directory) return std::nullopt;
  return directory->string();
}

std::optional<std::string> special(GUserDirectory which) { return text_of(g_get_user_special_dir(which)); }

std::optional<std::string> application_folder(const std::optional<fs::path>& directory, std::string_view identifier) {
  if (!directory) return std::nullopt;
  return (*directory / identifier).string();
}

struct BaseDirectory {
  std::string_view name;
  std::optional<std::string> (*find)(std::string_view application_identifier);
};

constexpr BaseDirectory base_directories[] = {
    {"home", [](std::string_view) { return text_of(g_get_home_dir()); }},
    {"config", [](std::string_view) { return text_of(user_config_directory()); }},
    {"data", [](std::string_view) { return text_of(user_data_directory()); }},
    {"cache", [](std::string_view) { return text_of(user_cache_directory()); }},
    {"desktop", [](std::string_view) { return special(G_USER_DIRECTORY_DESKTOP); }},
    {"documents", [](std::string_view) { return special(G_USER_DIRECTORY_DOCUMENTS); }},
    {"downloads", [](std::string_view) { return special(G_USER_DIRECTORY_DOWNLOAD); }},
    {"music", [](std::string_view) { return special(G_USER_DIRECTORY_MUSIC); }},
    {"pictures", [](std::string_view) { return special(G_USER_DIRECTORY_PICTURES); }},
    {"videos", [](std::string_view) { return special(G_USER_DIRECTORY_VIDEOS); }},
    // Without a runtime folder the cache stands in, as GLib has it.
    {"runtime",
     [](std::string_view) {
       const auto runtime = user_runtime_directory();
       return text_of(runtime ? runtime : user_cache_directory());
     }},
    {"temp", [](std::string_view) { return text_of(g_get_tmp_dir()); }},
    {"app_config", [](std::string_view id) { return application_folder(user_config_directory(), id); }},
    {"app_data", [](std::string_view id) { return application_folder(user_data_directory(), id); }},
    {"app_cache", [](std::string_view id) { return application_folder(user_cache_directory(), id); }},
};

}  // namespace

std::optional<fs::path> user_config_directory() { return user_directory("XDG_CONFIG_HOME", ".config"); }
std::optional<fs::path> user_data_directory() { return user_directory("XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> user_cache_directory() { return user_directory("XDG_CACHE_HOME", ".cache"); }
std::optional<fs::path> user_runtime_directory() { return variable_path("XDG_RUNTIME_DIR"); }

std::vector<fs::path> system_config_directories() {
  std::vector<fs::path> folders;
  if (const char* list = std::getenv("XDG_CONFIG_DIRS")) {
    std::string_view rest(list);
    while (true) {
      const std::size_t end = std::min(rest.find(':'), rest.size());
      if (auto folder = absolute_path(rest.substr(0, end))) folders.push_back(std::move(*folder));
      if (end == rest.size()) break;
      rest.remove_prefix(end + 1);
    }
  }
  if (folders.empty()) folders.emplace_back("/etc/xdg");
  return folders;
}

std::optional<std::string> base_directory(std::string_view name, std::string_view application_identifier) {
  const auto* found = std::find_if(std::begin(base_directories), std::end(base_directories),
                                   [&](const BaseDirectory& directory) { return directory.name == name; });
  if (found == std::end(base_directories)) return std::nullopt;
  return found->find(application_identifier);
}

}  // namespace kovel::platform
