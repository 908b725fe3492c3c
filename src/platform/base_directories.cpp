#include "platform/base_directories.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace kovel::platform {
namespace {

std::optional<std::string> text_of(const char* directory) {
  if (!directory) return std::nullopt;
  return std::string(directory);
}

std::optional<std::string> special(GUserDirectory which) { return text_of(g_get_user_special_dir(which)); }

std::optional<std::string> application_folder(const char* directory, std::string_view identifier) {
  const std::unique_ptr<char, decltype(&g_free)> path(
      g_build_filename(directory, std::string(identifier).c_str(), nullptr), g_free);
  return std::string(path.get());
}

struct BaseDirectory {
  std::string_view name;
  std::optional<std::string> (*find)(std::string_view application_identifier);
};

constexpr BaseDirectory base_directories[] = {
    {"home", [](std::string_view) { return text_of(g_get_home_dir()); }},
    {"config", [](std::string_view) { return text_of(g_get_user_config_dir()); }},
    {"data", [](std::string_view) { return text_of(g_get_user_data_dir()); }},
    {"cache", [](std::string_view) { return text_of(g_get_user_cache_dir()); }},
    {"desktop", [](std::string_view) { return special(G_USER_DIRECTORY_DESKTOP); }},
    {"documents", [](std::string_view) { return special(G_USER_DIRECTORY_DOCUMENTS); }},
    {"downloads", [](std::string_view) { return special(G_USER_DIRECTORY_DOWNLOAD); }},
    {"music", [](std::string_view) { return special(G_USER_DIRECTORY_MUSIC); }},
    {"pictures", [](std::string_view) { return special(G_USER_DIRECTORY_PICTURES); }},
    {"videos", [](std::string_view) { return special(G_USER_DIRECTORY_VIDEOS); }},
    {"runtime", [](std::string_view) { return text_of(g_get_user_runtime_dir()); }},
    {"temp", [](std::string_view) { return text_of(g_get_tmp_dir()); }},
    {"app_config", [](std::string_view id) { return application_folder(g_get_user_config_dir(), id); }},
    {"app_data", [](std::string_view id) { return application_folder(g_get_user_data_dir(), id); }},
    {"app_cache", [](std::string_view id) { return application_folder(g_get_user_cache_dir(), id); }},
};

}  // namespace

std::optional<std::string> base_directory(std::string_view name, std::string_view application_identifier) {
  const auto* found = std::find_if(std::begin(base_directories), std::end(base_directories),
                                   [&](const BaseDirectory& directory) { return directory.name == name; });
  if (found == std::end(base_directories)) return std::nullopt;
  return found->find(application_identifier);
}

}  // namespace kovel::platform
