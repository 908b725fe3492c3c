// The self-update's install: its checks in order, the installer started for
// each kind through stand-ins, and the quit that follows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "support/download_shell.h"
#include "support/stand_ins.h"
#include "update/self_update.h"
#include "util/base64.h"

namespace kovel::update {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Argv;
using testing::DownloadShell;
using testing::ProgramDirectory;

class UpdateInstall : public ::testing::Test {
 protected:
  UpdateInstall() : programs_(ProgramDirectory::Search::only) {
    programs_.add_stand_in("cmd");
    programs_.add_stand_in("xdg-open");
  }

  // The update slot filled with `content` under `name`; answers the file's path.
  std::string download(const std::string& name, std::string_view content, json total = nullptr) {
    return shell_.download("update", name, content, std::move(total));
  }

  ProgramDirectory programs_;
  DownloadShell shell_;
};

TEST_F(UpdateInstall, ChecksTheDownloadBeforeAnythingStarts) {
  EXPECT_EQ(shell_.call("kovel_update_install"), json({{"error", "no download in progress"}}));

  const std::string path = download("a.exe", std::string(5000, 'x'), 6000);
  EXPECT_EQ(shell_.call("kovel_update_install"), json({{"error", "size mismatch"}}));

  std::filesystem::resize_file(path, 4000);
  EXPECT_EQ(shell_.call("kovel_update_install"), json({{"error", "incomplete download"}})) << "whatever the total";
  std::filesystem::remove(path);
  EXPECT_EQ(shell_.call("kovel_update_install"), json({{"error", "incomplete download"}}));

  (void)shell_.call("kovel_update_begin", {{"filename", "empty.exe"}});
  EXPECT_EQ(shell_.call("kovel_update_install"), json({{"error", "incomplete download"}}));

  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
  EXPECT_FALSE(shell_.backend().exit_code());
}

TEST_F(UpdateInstall, OnlyTheApplicationsOwnPageStartsAnInstaller) {
  download("a.exe", "exit 0\n");
  EXPECT_EQ(shell_.call("kovel_update_install", json::object(), "private-b"),
            json({{"error", "update: not the application's own page"}}));
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
}

TEST_F(UpdateInstall, StartsAnExeThroughCmdAnswersThePathAndQuitsWithZeroAfterADelay) {
  const std::string path = download("Setup.EXE", std::string(5000, '#'));
  EXPECT_EQ(shell_.call("kovel_update_install"), path);
  EXPECT_EQ(programs_.runs_once(1), (std::vector<Argv>{{"cmd", "/C", "start", "", path, "/S", "/UPDATE", "/R"}}));
  EXPECT_NE(path.find(' '), std::string::npos) << "a path with a space reaches start as one argument";
  EXPECT_FALSE(shell_.backend().exit_code()) << "the call answers before the quit";

  shell_.backend().advance(899ms);
  EXPECT_FALSE(shell_.backend().exit_code());
  shell_.backend().advance(1ms);
  EXPECT_EQ(shell_.backend().exit_code(), 0);
  EXPECT_TRUE(std::filesystem::exists(path)) << "the installer stays for the installer";
  EXPECT_EQ(shell_.call("kovel_update_install"), json({{"error", "update: the installer has already started"}}));
  EXPECT_EQ(programs_.runs().size(), 1u);
}

TEST_F(UpdateInstall, StartsEachKindItsOwnWay) {
  const std::string msi = download("pkg.msi", "x");
  EXPECT_EQ(installer_argv(msi), (Argv{"cmd", "/C", "start", "", msi, "/S", "/UPDATE", "/R"}));
  EXPECT_EQ(installer_argv("/d/pkg.deb"), (Argv{"xdg-open", "/d/pkg.deb"}));
  EXPECT_EQ(installer_argv("/d/app.AppImage"), (Argv{"/d/app.AppImage"}));

  const std::string deb = download("pkg.deb", "x");
  EXPECT_EQ(shell_.call("kovel_update_install"), deb);
  EXPECT_EQ(programs_.runs_once(1), (std::vector<Argv>{{"xdg-open", deb}}));
}

TEST_F(UpdateInstall, RunsAnAppImageItselfWithTheExecutableBitSetOnlyNow) {
  const auto marker = programs_.path() / "appimage-ran";
  const std::string path = download("app.AppImage", "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n");
  struct stat before {};
  ::stat(path.c_str(), &before);
  EXPECT_EQ(before.st_mode & 0777, 0600u);
  EXPECT_EQ(shell_.call("kovel_update_install"), path);
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(10ms);
  std::ifstream ran(marker);
  std::string arguments;
  std::getline(ran, arguments);
  EXPECT_EQ(arguments, "0") << "started without arguments";
}

TEST_F(UpdateInstall, AProgramThatIsNowhereFailsTheStartAndLeavesTheSlot) {
  programs_.remove("xdg-open");
  const std::string deb = download("pkg.deb", "x");
  EXPECT_EQ(shell_.call("kovel_update_install"), json({{"error", "Failed to start installer: program not found"}}));
  EXPECT_TRUE(std::filesystem::exists(deb));
  programs_.add_stand_in("xdg-open");
  EXPECT_EQ(shell_.call("kovel_update_install"), deb) << "the same download, once more";
}

}  // namespace
}  // namespace kovel::update
