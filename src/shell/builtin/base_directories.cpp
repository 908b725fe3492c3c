#include "shell/builtin/base_directories.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "config/build_settings.h"

namespace kovel::shell::builtin {
namespace {

std::optional<std::string> text_of(const char* directory) {
  if (!directory) return std::nullopt;
  return std::string(directory);
}

std::optional<std::string> special(GUserDirectory which) { return text_of(g_get_user_special_dir(which)); }

std::optional<std::string> application_folder(const char* directory) {
  const std::unique_ptr<char, decltype(&g_free)> path(
      g_build_filename(directory, std::string(config::identifier).c_str(), nullptr), g_free);
  return std::string(path.get());
}

struct BaseDirectory {
  std::string_view name;
  std::optional<std::string> (*find)();
};

constexpr BaseDirectory base_directories[] = {
    {"home", [] { return text_of(g_get_home_dir()); }},
    {"config", [] { return text_of(g_get_user_config_dir()); }},
    {"data", [] { return text_of(g_get_user_data_dir()); }},
    {"cache", [] { return text_of(g_get_user_cache_dir()); }},
    {"desktop", [] { return special(G_USER_DIRECTORY_DESKTOP); }},
    {"documents", [] { return special(G_USER_DIRECTORY_DOCUMENTS); }},
    {"downloads", [] { return special(G_USER_DIRECTORY_DOWNLOAD); }},
    {"music", [] { return special(G_USER_DIRECTORY_MUSIC); }},
    {"pictures", [] { return special(G_USER_DIRECTORY_PICTURES); }},
    {"videos", [] { return special(G_USER_DIRECTORY_VIDEOS); }},
    {"runtime", [] { return text_of(g_get_user_runtime_dir()); }},
    {"temp", [] { return text_of(g_get_tmp_dir()); }},
    {"app_config", [] { return application_folder(g_get_user_config_dir()); }},
    {"app_data", [] { return application_folder(g_get_user_data_dir()); }},
    {"app_cache", [] { return application_folder(g_get_user_cache_dir()); }},
};

}  // namespace

std::optional<std::string> base_directory(std::string_view name) {
  const auto* found = std::find_if(std::begin(base_directories), std::end(base_directories),
                                   [&](const BaseDirectory& directory) { return directory.name == name; });
  if (found == std::end(base_directories)) return std::nullopt;
  return found->find();
}

}  // namespace kovel::shell::builtin
