// The remote-desktop commands in their own edition, against stand-ins for
// PowerShell and the engine: the order of their checks, the argv of each
// run, and their answers, failures included.
#include <gtest/gtest.h>

#include <cerrno>

#include "config/start_address.h"
#include "remote/engine_install.h"
#include "remote/remote_desktop_commands.h"
#include "remote/script_reading.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/stand_ins.h"
#include "util/os_error.h"

namespace kovel::remote {
namespace {

namespace fs = std::filesystem;
using kovel::testing::Argv;
using kovel::testing::ProgramDirectory;
using kovel::testing::ScopedEnvironment;
using nlohmann::json;
using testing::EngineInstall;

Argv elevated(const std::string& script) { return {"powershell", "-NoProfile", "-NonInteractive", "-Command", script}; }

class RemoteDesktopEditionTest : public ::testing::Test {
 protected:
  RemoteDesktopEditionTest() : calls_({remote_desktop_commands()}) { programs_.add_stand_in("powershell"); }

  json call(const std::string& command, json args = json::object()) { return calls_.call(command, std::move(args)); }

  const ScopedEnvironment unset_{{{"ProgramW6432", std::nullopt},
                                  {"KOVEL_ENGINE_INFO", std::nullopt},
                                  {"KOVEL_ENGINE_NOISE", std::nullopt},
                                  {"KOVEL_ELEVATION_DECLINED", std::nullopt}}};
  ProgramDirectory programs_{ProgramDirectory::Search::only};
  kovel::testing::ShellCalls calls_;
};

TEST_F(RemoteDesktopEditionTest, IsTheRemoteDesktopEdition) {
  EXPECT_TRUE(config::panel_gate(config::Panel::remote_desktop));
}

TEST_F(RemoteDesktopEditionTest, StartInstallsTheServiceElevatedThroughPowerShell) {
  const EngineInstall install;
  const std::string script = "Start-Process -FilePath '" + install.engine().string() +
                             "' -ArgumentList '--install-service' -Verb RunAs -WindowStyle Hidden";
  EXPECT_EQ(call("kovel_rd_start"), nullptr);
  const ScopedEnvironment declined({{"KOVEL_ELEVATION_DECLINED", std::string("1")}});
  EXPECT_EQ(call("kovel_rd_start"), nullptr) << "a declined elevation is PowerShell's failure, not looked at";
  EXPECT_EQ(programs_.runs(), (std::vector<Argv>{elevated(script), elevated(script)}));

  programs_.remove("powershell");
  EXPECT_EQ(call("kovel_rd_start"), json({{"error", std::string(program_not_found)}}));
}

TEST_F(RemoteDesktopEditionTest, SetPasswordChecksThePasswordBeforeLookingForTheEngine) {
  const ScopedEnvironment no_program_files({{"ProgramFiles", std::nullopt}});
  EXPECT_EQ(call("kovel_rd_set_password", {{"password", "1234567"}}), json({{"error", "bad password"}}));
  EXPECT_EQ(call("kovel_rd_set_password", {{"password", "it's long enough"}}), json({{"error", "bad password"}}));
  EXPECT_EQ(call("kovel_rd_set_password", {{"password", "12345678"}}), json({{"error", "engine not installed"}}));
  EXPECT_EQ(call("kovel_rd_set_password", {{"password", 12345678}}),
            json({{"error",
                   "invalid args `password` for command `kovel_rd_set_password`: expected a string, found "
                   "a number"}}));
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
}

TEST_F(RemoteDesktopEditionTest, SetPasswordHandsTheEngineThePasswordAsOneArgument) {
  const EngineInstall install("ProgramFiles", "kovelremotedesktop.exe");
  const std::string passwords[] = {"12345678", "with a space inside", "رمزعبور8", "ends in \\",
                                   "\u2018curly\u2019 quotes"};
  for (const std::string& password : passwords) {
    programs_.clear_log();
    EXPECT_EQ(call("kovel_rd_set_password", {{"password", password}}), nullptr) << password;
    const std::vector<Argv> runs = programs_.runs();
    ASSERT_EQ(runs.size(), 1u) << password;
    ASSERT_EQ(runs[0].size(), 5u);
    EXPECT_EQ(Argv(runs[0].begin(), runs[0].end() - 1),
              Argv({"powershell", "-NoProfile", "-NonInteractive", "-Command"}));
    const auto script = testing::read_single_quoted(runs[0].back());
    EXPECT_EQ(script.skeleton, "Start-Process -FilePath ? -ArgumentList ?,? -Verb RunAs -WindowStyle Hidden -Wait");
    ASSERT_EQ(script.literals.size(), 3u);
    EXPECT_EQ(script.literals[0], install.engine().string());
    EXPECT_EQ(testing::split_command_line(script.literals[1] + " " + script.literals[2]),
              (std::vector<std::string>{"--password", password}));
  }
}

TEST_F(RemoteDesktopEditionTest, NewPasswordRunsTheEngineAndPassesNothingOn) {
  const EngineInstall install;
  const ScopedEnvironment chatty({{"KOVEL_ENGINE_NOISE", std::string("2000")}});
  EXPECT_EQ(call("kovel_rd_new_password"), nullptr);
  EXPECT_EQ(programs_.runs(), (std::vector<Argv>{{"KovelRemoteDesktop.exe", "--kovel-new-password"}}));

  fs::remove(install.engine());
  std::ofstream(install.engine()) << "#!/bin/sh\n";  // there, but not executable
  EXPECT_EQ(call("kovel_rd_new_password"), json({{"error", os_error_text(EACCES)}}));
}

TEST_F(RemoteDesktopEditionTest, InfoAnswersTheEnginesStateObject) {
  const EngineInstall install;
  const std::pair<std::string, json> cases[] = {
      {"Kovel Remote Desktop 1.4\r\n{\"service\":true,\"id\":\"482 113 907\",\"online\":true}\r\n",
       {{"id", "482 113 907"}, {"installed", true}, {"online", true}, {"service", true}}},
      {"Kovel Remote Desktop 1.4\n{\"service\":false,\"id\":\"482 113 907\"}\n",
       {{"id", nullptr}, {"installed", true}, {"service", false}}},
      {"Kovel Remote Desktop 1.4\nservice not running\n", {{"id", nullptr}, {"installed", true}}},
      {"{\"service\":true,\"id\":\n", {{"id", nullptr}, {"installed", true}}},
      {"", {{"id", nullptr}, {"installed", true}}},
  };
  for (const auto& [printed, state] : cases) {
    const ScopedEnvironment info({{"KOVEL_ENGINE_INFO", printed}});
    EXPECT_EQ(call("kovel_rd_info"), state) << printed;
  }
  EXPECT_EQ(programs_.runs().back(), (Argv{"KovelRemoteDesktop.exe", "--kovel-info"}));
}

TEST_F(RemoteDesktopEditionTest, WithoutAnEngineOnlyInfoAnswers) {
  const ScopedEnvironment no_program_files({{"ProgramFiles", std::nullopt}});
  EXPECT_EQ(call("kovel_rd_info"), json({{"installed", false}}));
  for (const char* command : {"kovel_rd_start", "kovel_rd_new_password"})
    EXPECT_EQ(call(command), json({{"error", "engine not installed"}})) << command;
  EXPECT_EQ(call("kovel_rd_set_password", {{"password", "a good password"}}),
            json({{"error", "engine not installed"}}));
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
}

TEST_F(RemoteDesktopEditionTest, FindsTheEngineUnderProgramW6432Last) {
  const ScopedEnvironment no_program_files({{"ProgramFiles", std::nullopt}});
  const EngineInstall install("ProgramW6432", "kovelremotedesktop.exe");
  const ScopedEnvironment info({{"KOVEL_ENGINE_INFO", std::string("{\"service\":true,\"id\":\"1\"}")}});
  EXPECT_EQ(call("kovel_rd_info"), json({{"id", "1"}, {"installed", true}, {"service", true}}));
  EXPECT_EQ(programs_.runs(), (std::vector<Argv>{{"kovelremotedesktop.exe", "--kovel-info"}}));
}

}  // namespace
}  // namespace kovel::remote
