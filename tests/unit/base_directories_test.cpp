// The base directories come from the session's XDG settings. GLib reads
// them once per process, so the session is made up in a child process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/build_settings.h"
#include "platform/base_directories.h"
#include "support/temporary_folder.h"

namespace kovel::platform {
namespace {

using nlohmann::json;

const char* const names[] = {"home",     "config", "data",    "cache", "desktop",    "documents", "downloads", "music",
                             "pictures", "videos", "runtime", "temp",  "app_config", "app_data",  "app_cache"};

// What base_directory answers for each name in a child whose environment
// the test sets, null where it answers nothing.
json directories_in_session(const std::map<std::string, std::string>& environment,
                            const std::filesystem::path& answers) {
  const pid_t child = fork();
  if (child == 0) {
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    json found = json::object();
    for (const char* name : names) {
      const auto directory = base_directory(name, config::identifier);
      found[name] = directory ? json(*directory) : json();
    }
    std::ofstream(answers) << found.dump();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child process failed";
  return json::parse(std::ifstream(answers));
}

TEST(BaseDirectories, FollowTheSessionsXdgSettings) {
  const testing::TemporaryFolder temporary("kovel-dirs-");
  const std::filesystem::path& root = temporary.path();
  std::filesystem::create_directories(root / "config");
  std::ofstream(root / "config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                                   "XDG_DOWNLOAD_DIR=\"/srv/incoming\"\n"
                                                   "XDG_PICTURES_DIR=\"$HOME/Pics\"\n"
                                                   "XDG_VIDEOS_DIR=\"$HOME/Clips\"\n";
  const std::string r = root.string();
  const json found = directories_in_session({{"HOME", r + "/home"},
                                             {"XDG_CONFIG_HOME", r + "/config"},
                                             {"XDG_DATA_HOME", r + "/data"},
                                             {"XDG_CACHE_HOME", r + "/cache"},
                                             {"XDG_RUNTIME_DIR", r + "/run"},
                                             {"TMPDIR", r + "/tmp"}},
                                            root / "answers.json");

  const std::string id(config::identifier);
  EXPECT_EQ(found, json({{"home", r + "/home"},
                         {"config", r + "/config"},
                         {"data", r + "/data"},
                         {"cache", r + "/cache"},
                         {"desktop", r + "/home/Desk"},
                         {"documents", r + "/home/Docs"},
                         {"downloads", "/srv/incoming"},
                         {"music", nullptr},  // the session sets none
                         {"pictures", r + "/home/Pics"},
                         {"videos", r + "/home/Clips"},
                         {"runtime", r + "/run"},
                         {"temp", r + "/tmp"},
                         {"app_config", r + "/config/" + id},
                         {"app_data", r + "/data/" + id},
                         {"app_cache", r + "/cache/" + id}}));
}

TEST(BaseDirectories, KnowNoOtherNames) {
  for (const char* name : {"", "Home", "home ", "app", "app_log", "../home"})
    EXPECT_FALSE(base_directory(name, config::identifier)) << name;
}

}  // namespace
}  // namespace kovel::platform
