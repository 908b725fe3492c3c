// The app store's install: the checks on the slot, the silent installer run
// through "cmd" and "msiexec" stand-ins that answer as the real ones would,
// the file's removal, and who may run an installer when.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "bodrin/installer_run.h"
#include "support/download_shell.h"
#include "support/environment.h"
#include "support/stand_ins.h"
#include "util/base64.h"

namespace kovel::bodrin {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Argv;
using testing::DownloadShell;
using testing::ProgramDirectory;
using testing::ScopedEnvironment;

constexpr const char* store_window = "private-b";  // shows the app-store page

class StoreInstall : public ::testing::Test {
 protected:
  StoreInstall() : programs_(ProgramDirectory::Search::only) {
    programs_.add_stand_in("cmd");
    programs_.add_stand_in("msiexec");
  }

  // The app-store slot filled with `script`, which the stand-in cmd runs as
  // the installer; answers the file's path.
  std::string download(const std::string& name, std::string_view script, json total = nullptr) {
    return shell_.download("bodrin", name, script, std::move(total), store_window);
  }

  json install(json args = json::object()) {
    return shell_.call("kovel_bodrin_install", std::move(args), store_window);
  }

  ProgramDirectory programs_;
  DownloadShell shell_;
};

TEST_F(StoreInstall, RunsAnInstallerSilentlyWaitsForItAndDeletesIt) {
  struct Case {
    std::string name;
    std::string script;
    int exit;
  };
  const Case cases[] = {{"Tool.exe", "exit 0\n", 0},
                        {"tool.EXE", "exit 1\n", 1},
                        {"tool.AppImage", "exit 3\n", 3},
                        {"tool.deb", "exit 0\n", 0}};
  for (const Case& c : cases) {
    programs_.clear_log();
    const std::string path = download(c.name, c.script, c.script.size());
    EXPECT_EQ(install({{"kind", "exe"}}), json({{"exit", c.exit}})) << c.name;
    EXPECT_EQ(programs_.runs(), (std::vector<Argv>{{"cmd", "/C", "start", "", "/wait", path, "/S"}})) << c.name;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    EXPECT_EQ(install(), json({{"error", "no download in progress"}})) << "the slot is idle again";
  }
}

TEST_F(StoreInstall, RunsAnMsiThroughMsiexecAndAnswersItsCode) {
  const std::string path = download("Tool.MSI", "not a package");
  EXPECT_EQ(install(), json({{"exit", 0}}));
  EXPECT_EQ(programs_.runs(), (std::vector<Argv>{{"cmd", "/C", "start", "", "/wait", "msiexec", "/i", path, "/qn"},
                                                 {"msiexec", "/i", path, "/qn"}}));
  EXPECT_FALSE(std::filesystem::exists(path));

  const ScopedEnvironment exit_code({{"KOVEL_MSIEXEC_EXIT", std::string("3")}});
  download("tool.msi", "x");
  EXPECT_EQ(install(), json({{"exit", 3}})) << "cmd answers what the waited-for program exited with";
}

TEST_F(StoreInstall, DeletesAnIncompleteDownloadWithoutRunningIt) {
  const std::string short_one = download("a.exe", "exit 0\n");
  std::filesystem::resize_file(short_one, 6);
  EXPECT_EQ(install(), json({{"error", "incomplete download"}}));
  EXPECT_FALSE(std::filesystem::exists(short_one));
  EXPECT_EQ(install(), json({{"error", "no download in progress"}}));

  const std::string announced_more = download("b.exe", "exit 0\n", 100);
  EXPECT_EQ(install(), json({{"error", "incomplete download"}}));
  EXPECT_FALSE(std::filesystem::exists(announced_more));

  (void)shell_.call("kovel_bodrin_begin", {{"filename", "empty.exe"}}, store_window);
  EXPECT_EQ(install(), json({{"error", "incomplete download"}}));
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
}

TEST_F(StoreInstall, KeepsTheFileWhenCmdCannotStart) {
  programs_.remove("cmd");
  const std::string path = download("a.exe", "exit 0\n");
  EXPECT_EQ(install(), json({{"error", "program not found"}}));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(install(), json({{"error", "no download in progress"}}));
}

TEST_F(StoreInstall, OnlyTheAppStorePageRunsInstallersAndOneAtATime) {
  download("a.exe", "exit 0\n");
  EXPECT_EQ(shell_.call("kovel_bodrin_install", json::object(), "main"),
            json({{"error", "app store: not the app-store page"}}));
  EXPECT_EQ(
      shell_.call("kovel_bodrin_install", {{"kind", 5}}, store_window).value("error", "").find("invalid args `kind`"),
      0u);

  // The first installer waits until the test lets it go.
  const auto release = programs_.path() / "release";
  const std::string first = download("first.exe", "while [ ! -e '" + release.string() + "' ]; do :; done\nexit 0\n");
  const std::string running = shell_.start("kovel_bodrin_install", json::object(), store_window);
  ASSERT_EQ(programs_.runs_once(1).size(), 1u);
  const std::string second = download("second.exe", "exit 0\n");
  EXPECT_EQ(install(), json({{"error", "app store: another installer is running"}}));
  EXPECT_TRUE(std::filesystem::exists(second)) << "a refused install leaves the slot";
  std::ofstream(release) << "";
  EXPECT_EQ(shell_.answer(running), json({{"exit", 0}}));
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_EQ(install(), json({{"exit", 0}}));
}

TEST_F(StoreInstall, LeavesANewDownloadOfTheSameNameThatCameWhileItsInstallerRan) {
  const auto started = programs_.path() / "started";
  const auto release = programs_.path() / "release";
  download("same.exe",
           ": > '" + started.string() + "'\nwhile [ ! -e '" + release.string() + "' ]; do :; done\nexit 0\n");
  const std::string running = shell_.start("kovel_bodrin_install", json::object(), store_window);
  ASSERT_EQ(programs_.runs_once(1).size(), 1u);
  // Once the installer runs, not just once cmd was asked to start it.
  for (int i = 0; i < 1000 && !std::filesystem::exists(started); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(started));
  const std::string again = download("same.exe", "exit 0\n");
  std::ofstream(release) << "";
  EXPECT_EQ(shell_.answer(running), json({{"exit", 0}}));
  EXPECT_TRUE(std::filesystem::exists(again)) << "the new download is not the file that ran";
  EXPECT_EQ(install(), json({{"exit", 0}}));
}

TEST(StoreInstallerArgv, PassesThePathAsOneArgument) {
  EXPECT_EQ(store_installer_argv("/tmp/a b/x.Msi"),
            (Argv{"cmd", "/C", "start", "", "/wait", "msiexec", "/i", "/tmp/a b/x.Msi", "/qn"}));
  EXPECT_EQ(store_installer_argv("/tmp/a b/x.msi.exe"),
            (Argv{"cmd", "/C", "start", "", "/wait", "/tmp/a b/x.msi.exe", "/S"}));
}

}  // namespace
}  // namespace kovel::bodrin
