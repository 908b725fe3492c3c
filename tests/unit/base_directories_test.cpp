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
#include "support/environment.h"
#include "support/temporary_folder.h"

namespace kovel::platform {
namespace {

using nlohmann::json;

// Asked for one by one in the child. The first test compares the complete answer, so a name added
// here needs an expected value there too.
const char* const names[] = {"home",     "config", "data",    "cache", "desktop",    "documents", "downloads", "music",
                             "pictures", "videos", "runtime", "temp",  "app_config", "app_data",  "app_cache"};

// What base_directory answers for each name in a child whose environment
// the test changes, null where it answers nothing.
json directories_in_session(const testing::EnvironmentChanges& environment, const std::filesystem::path& answers) {
  // The environment is changed in the child alone, so the test process keeps its own settings and
  // each call starts from a fresh copy of it.
  const pid_t child = fork();
  if (child == 0) {
    for (const auto& [name, value] : environment) {
      // A missing value removes the variable, whereas an empty string sets it to empty. The tests
      // rely on that difference.
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    json found = json::object();
    for (const char* name : names) {
      const auto directory = base_directory(name, config::identifier);
      // Null is stored explicitly, so a name without a directory still appears in the answer
      // instead of being left out.
      found[name] = directory ? json(*directory) : json();
    }
    // The stream is a temporary, destroyed at the end of this statement. That writes and closes
    // the file before _exit, which would not flush it.
    std::ofstream(answers) << found.dump();
    // Ends the child on the spot, without exit handlers or destructors. Returning instead would
    // let a second copy of the test program carry on with the remaining tests.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The exit status means something only after a normal exit, so that is asked first. The text
  // returned is no object and cannot equal the expected directories, so a failed child shows up in
  // the first test's comparison.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child process failed";
  return json::parse(std::ifstream(answers));
}

TEST(BaseDirectories, FollowTheSessionsXdgSettings) {
  const testing::TemporaryFolder temporary("kovel-dirs-");
  const std::filesystem::path& root = temporary.path();
  // Only the config folder is created. The other directories are expected in the answer although
  // they do not exist, so base_directory has to name them without looking for them.
  std::filesystem::create_directories(root / "config");
  // The file lies in the folder that XDG_CONFIG_HOME names below, where the user directories are
  // looked up. $HOME in it stands for the child's home, so the desktop becomes home/Desk under the
  // temporary root, while the absolute download path is taken as written. No music entry is given
  // on purpose.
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
  // Compares the whole object, so a name too many or too few fails as well. The app directories
  // are the plain ones with the identifier appended.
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

TEST(BaseDirectories, ARelativeOrEmptySettingIsIgnoredForItsDefault) {
  const testing::TemporaryFolder temporary("kovel-dirs-");
  const std::string home = temporary.path().string() + "/home";
  const std::string id(config::identifier);
  // What HOME alone leads to. With no usable runtime directory the answer is the cache folder, so
  // both entries are the same.
  const json under_home = {{"config", home + "/.config"},
                           {"data", home + "/.local/share"},
                           {"cache", home + "/.cache"},
                           {"runtime", home + "/.cache"},
                           {"app_config", home + "/.config/" + id},
                           {"app_data", home + "/.local/share/" + id},
                           {"app_cache", home + "/.cache/" + id}};
  // Defaults are built on the home directory, so when that is relative too there is nothing
  // absolute left to offer, and the answer is null instead of a relative path.
  const json nowhere = {{"config", nullptr},     {"data", nullptr},     {"cache", nullptr},    {"runtime", nullptr},
                        {"app_config", nullptr}, {"app_data", nullptr}, {"app_cache", nullptr}};
  struct Case {
    const char* what;
    testing::EnvironmentChanges environment;
    // A reference to one of the two objects above, which are declared first and outlive the table.
    const json& expected;
  };
  const Case cases[] = {
      {"relative",
       {{"HOME", home},
        {"XDG_CONFIG_HOME", "rel/config"},
        {"XDG_DATA_HOME", "./data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "run"}},
       under_home},
      {"empty",
       {{"HOME", home},
        {"XDG_CONFIG_HOME", ""},
        {"XDG_DATA_HOME", ""},
        {"XDG_CACHE_HOME", ""},
        {"XDG_RUNTIME_DIR", ""}},
       under_home},
      {"unset, under a relative home",
       {{"HOME", "home"},
        {"XDG_CONFIG_HOME", std::nullopt},
        {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CACHE_HOME", std::nullopt},
        {"XDG_RUNTIME_DIR", std::nullopt}},
       nowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case forks a child of its own and overwrites the same answers file, which is read back
    // before the next case begins.
    const json found = directories_in_session(c.environment, temporary.path() / "answers.json");
    // Looks only at the names listed as expected. User folders such as desktop or music are in the
    // answer too but are not judged here.
    for (const auto& [name, directory] : c.expected.items()) EXPECT_EQ(found[name], directory) << name;
  }
}

TEST(BaseDirectories, TheSystemsConfigFoldersAreTheAbsoluteOnesInOrder) {
  struct Case {
    std::optional<std::string> setting;
    std::vector<std::filesystem::path> folders;
  };
  // The second setting splits into /first, an empty entry, ./second, /third/ and third. Only the
  // two absolute ones stay, in order and with the trailing slash kept, which counts when paths are
  // compared. If no absolute entry remains, as with rel alone, the default /etc/xdg steps in just
  // as for an empty or unset variable.
  const Case cases[] = {
      {"rel:/abs", {"/abs"}}, {"/first::./second:/third/:third", {"/first", "/third/"}},
      {"/only", {"/only"}},   {"rel", {"/etc/xdg"}},
      {"", {"/etc/xdg"}},     {std::nullopt, {"/etc/xdg"}},
  };
  for (const Case& c : cases) {
    // Set in the test process itself, without a child: the variable has to be read at each call,
    // or the later cases would get the first one's answer.
    const testing::ScopedEnvironment environment({{"XDG_CONFIG_DIRS", c.setting}});
    EXPECT_EQ(system_config_directories(), c.folders) << c.setting.value_or("(unset)");
  }
}

TEST(BaseDirectories, KnowNoOtherNames) {
  // Names must match exactly: a capital letter, a trailing space or the mere start of a known name
  // gives nothing, and ../home is not resolved as a path.
  for (const char* name : {"", "Home", "home ", "app", "app_log", "../home"})
    EXPECT_FALSE(base_directory(name, config::identifier)) << name;
}

}  // namespace
}  // namespace kovel::platform
