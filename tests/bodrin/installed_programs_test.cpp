// The installed-programs list and the launch of an installed program,
// against stand-ins for PowerShell and explorer.exe: the argv they get, the
// answers for what PowerShell prints, and the launch checks in their order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <thread>

#include "bodrin/installed_program_commands.h"
#include "bodrin/installed_programs.h"
#include "downloads/download_files.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/stand_ins.h"
#include "support/temporary_folder.h"
#include "util/os_error.h"

namespace kovel::bodrin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Argv;
using testing::ProgramDirectory;
using testing::ScopedEnvironment;

constexpr std::string_view query_script =
    "[Console]::OutputEncoding=[Text.Encoding]::UTF8; $r=@(); foreach($p in "
    "'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*','HKLM:\\Software\\WOW6432Node\\Microsoft\\"
    "Windows\\CurrentVersion\\Uninstall\\*','HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*'){ "
    "Get-ItemProperty $p -ErrorAction SilentlyContinue | Where-Object { ([string]$_.Publisher + ' ' + "
    "[string]$_.PSChildName) -match 'کوول|kovel' } | ForEach-Object { $r += [pscustomobject]@{key=[string]$_."
    "PSChildName;name=[string]$_.DisplayName;version=$(if([string]$_.KovelVersion){[string]$_.KovelVersion}else{["
    "string]$_.DisplayVersion});location=[string]$_.InstallLocation;icon=[string]$_.DisplayIcon} } }; "
    "ConvertTo-Json -InputObject @($r) -Compress";

const Argv query = {"powershell", "-NoProfile", "-NonInteractive",        "-ExecutionPolicy",
                    "Bypass",     "-Command",   std::string(query_script)};

json entry(std::string location, std::string icon = "") {
  return {{"icon", std::move(icon)},
          {"key", "KovelChat"},
          {"location", std::move(location)},
          {"name", "Kovel Chat"},
          {"version", "2.1"}};
}

class InstalledProgramsTest : public ::testing::Test {
 protected:
  InstalledProgramsTest() : calls_({installed_program_commands()}) {
    programs_.add_stand_in("powershell");
    programs_.add_stand_in("explorer.exe");
  }

  // What the registry query prints from now on.
  void registry_lists(const json& entries) { prints(entries.dump()); }
  void prints(const std::string& output) {
    answer_.emplace(testing::EnvironmentChanges{{"KOVEL_POWERSHELL_ANSWER", output}});
  }

  // A folder of the machine's programs, with a name the launch check takes.
  fs::path apps() const { return scratch_ / "Kovel Apps"; }
  fs::path make_file(const fs::path& file) const {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "MZ";
    return file;
  }

  json list() { return calls_.call("kovel_bodrin_installed"); }
  json launch(const std::string& path) { return calls_.call("kovel_bodrin_launch", {{"path", path}}); }
  // The runs of explorer.exe once there are `expected` of them: it is started without waiting.
  std::vector<Argv> launches(std::size_t expected) const {
    const auto patience = expected > 0 ? std::chrono::seconds(5) : std::chrono::milliseconds(200);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      std::vector<Argv> found;
      for (const Argv& run : programs_.runs())
        if (run.front() == "explorer.exe") found.push_back(run);
      if ((expected > 0 && found.size() >= expected) || std::chrono::steady_clock::now() > deadline) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::size_t queries() const {
    std::size_t count = 0;
    for (const Argv& run : programs_.runs()) count += run.front() == "powershell";
    return count;
  }

  const ScopedEnvironment quiet_{{{"KOVEL_POWERSHELL_ANSWER", std::nullopt},
                                  {"KOVEL_POWERSHELL_ERRORS", std::nullopt},
                                  {"KOVEL_POWERSHELL_EXIT", std::nullopt}}};
  std::optional<ScopedEnvironment> answer_;
  ProgramDirectory programs_{ProgramDirectory::Search::only};
  // The programs' folders, in a place whose name does not name the product.
  const testing::TemporaryFolder scratch_{"launch-test-"};
  testing::ShellCalls calls_;
};

TEST_F(InstalledProgramsTest, AsksPowerShellWithTheRegistryQuery) {
  registry_lists(json::array({entry("C:\\Apps\\Kovel")}));
  EXPECT_EQ(list(), json::array({entry("C:\\Apps\\Kovel")}));
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{query});
}

TEST_F(InstalledProgramsTest, ReadsWhateverPowerShellPrintsAsAList) {
  const json chat = entry("C:\\Apps\\Chat");
  const std::string bom = "\xEF\xBB\xBF";
  const std::pair<std::string, json> cases[] = {
      {json::array({chat, entry("D:\\Kovel")}).dump(), json::array({chat, entry("D:\\Kovel")})},
      {bom + json::array({chat}).dump(), json::array({chat})},
      {bom + bom + "\r\n " + json::array({chat}).dump() + "\r\n\r\n", json::array({chat})},
      {"\u00A0\u3000" + chat.dump() + "\u2028", json::array({chat})},
      {chat.dump(), json::array({chat})},  // a single entry comes as an object
      {"[]", json::array()},
      {"", json::array()},
      {"   \r\n", json::array()},
      {"null", json::array()},
      {"42", json::array()},
      {"\"C:\\\\Apps\"", json::array()},
      {"[{\"key\": \"x\"", json::array()},
      {"WARNING: something\r\n[]", json::array()},
      {"[1, \"two\", null]", json({1, "two", nullptr})},  // elements that are no objects pass as they are
      {"[{\"name\": \"K\xFF\xFEovel\", \"location\": \"C:\\\\K\"}]",
       json::array({{{"name", "K\uFFFD\uFFFDovel"}, {"location", "C:\\K"}}})},
  };
  for (const auto& [output, entries] : cases) {
    prints(output);
    EXPECT_EQ(list(), entries) << output;
  }
}

TEST_F(InstalledProgramsTest, NeitherTheExitStatusNorStandardErrorChangeTheList) {
  registry_lists(json::array({entry("C:\\Apps\\Kovel")}));
  const ScopedEnvironment failing(
      {{"KOVEL_POWERSHELL_ERRORS", std::string("Get-ItemProperty : Requested registry access is not allowed.\r\n")},
       {"KOVEL_POWERSHELL_EXIT", std::string("1")}});
  EXPECT_EQ(list(), json::array({entry("C:\\Apps\\Kovel")}));
  programs_.remove("powershell");
  EXPECT_EQ(list(), json::array()) << "a PowerShell that cannot start lists nothing";
}

TEST_F(InstalledProgramsTest, WritesEachEntryWithItsKeysInByteOrder) {
  prints(R"([{"key":"K","name":"Kovel","version":"2.0","location":"C:\\K","icon":"C:\\K\\k.exe"}])");
  EXPECT_EQ(list().dump(), R"([{"icon":"C:\\K\\k.exe","key":"K","location":"C:\\K","name":"Kovel","version":"2.0"}])");
}

TEST(FillLocation, TakesTheIconsFolderOnlyForAnEmptyLocation) {
  const std::pair<json, json> cases[] = {
      {entry("", "\"C:\\Apps\\Tool\\tool.exe\",0"), entry("C:\\Apps\\Tool", "\"C:\\Apps\\Tool\\tool.exe\",0")},
      {entry("", "C:\\Apps\\Tool\\tool.exe"), entry("C:\\Apps\\Tool", "C:\\Apps\\Tool\\tool.exe")},
      {entry("", "\"\"C:\\Apps\\Tool\\tool.exe\"\""), entry("C:\\Apps\\Tool", "\"\"C:\\Apps\\Tool\\tool.exe\"\"")},
      {entry("", "C:\\Apps\\Tool\\tool.exe,-101"), entry("C:\\Apps\\Tool", "C:\\Apps\\Tool\\tool.exe,-101")},
      {entry("", "C:/Apps/Tool/tool.exe"), entry("C:/Apps/Tool", "C:/Apps/Tool/tool.exe")},
      {entry("", "tool.exe"), entry("", "tool.exe")},
      {entry("", "C:\\Apps\\tool.exe"), entry("C:\\Apps", "C:\\Apps\\tool.exe")},
      {entry("", "C:\\tool.exe"), entry("C:\\", "C:\\tool.exe")},
      {entry("", "C:\\"), entry("", "C:\\")},
      {entry("", ""), entry("", "")},
      {entry("", ",0"), entry("", ",0")},
      {entry("   ", "C:\\Apps\\Tool\\tool.exe"), entry("   ", "C:\\Apps\\Tool\\tool.exe")},
      {entry("D:\\Kept", "C:\\Apps\\Tool\\tool.exe"), entry("D:\\Kept", "C:\\Apps\\Tool\\tool.exe")},
      {{{"icon", "C:\\Apps\\Tool\\tool.exe"}}, {{"icon", "C:\\Apps\\Tool\\tool.exe"}, {"location", "C:\\Apps\\Tool"}}},
      {{{"icon", "C:\\A\\t.exe"}, {"location", nullptr}}, {{"icon", "C:\\A\\t.exe"}, {"location", "C:\\A"}}},
      {{{"icon", 5}, {"location", ""}}, {{"icon", 5}, {"location", ""}}},
      {{{"location", ""}}, {{"location", ""}}},
      {"C:\\Apps\\tool.exe", "C:\\Apps\\tool.exe"},
  };
  for (const auto& [given, filled] : cases) EXPECT_EQ(fill_location(given), filled) << given;
}

TEST_F(InstalledProgramsTest, LaunchesTheListedProgramThroughExplorer) {
  const fs::path tool = make_file(apps() / "Tool" / "tool.exe");
  registry_lists(json::array({entry((apps() / "Tool").string())}));
  ASSERT_EQ(list().size(), 1u);
  const std::string cases[] = {tool.string(), "\"" + tool.string() + "\"", "\"\"" + tool.string() + "\""};
  for (const std::string& path : cases) {
    programs_.clear_log();
    EXPECT_EQ(launch(path), nullptr) << path;
    EXPECT_EQ(launches(1), (std::vector<Argv>{{"explorer.exe", tool.string()}})) << path;
    EXPECT_EQ(queries(), 0u) << "a remembered location needs no new query";
  }
}

TEST_F(InstalledProgramsTest, LaunchChecksTheNameThenTheFileThenTheFolder) {
  const fs::path listed = scratch_ / "Listed";
  const fs::path other = make_file(listed / "Other" / "app.exe");
  make_file(apps() / "Empty" / "unins000.exe");
  make_file(apps() / "Deep" / "bin" / "app.exe");
  make_file(apps() / "Readme" / "readme.txt");
  registry_lists(json::array({entry(listed.string()), entry(apps().string())}));
  ASSERT_EQ(list().size(), 2u);

  const std::pair<std::string, std::string> cases[] = {
      {other.string(), "not a Kovel program"},  // it exists and is listed, but does not name the product
      {(listed / "Missing" / "kovel.exe").string(), "not installed"},
      {(scratch_ / "nowhere-kovel").string(), "not installed"},
      {"kovel", "not installed"},
      {"", "not a Kovel program"},
      {"\"\"", "not a Kovel program"},
      {std::string((apps() / "Tool").string()) + std::string("\0.exe", 5), "not installed"},
      {(apps() / "Empty").string(), "no program in this folder"},
      {(apps() / "Deep").string(), "no program in this folder"},  // sub-folders are not searched
      {(apps() / "Readme").string(), "no program in this folder"},
  };
  for (const auto& [path, refusal] : cases) EXPECT_EQ(launch(path), json({{"error", refusal}})) << path;
  EXPECT_EQ(launches(0), std::vector<Argv>{}) << "no refused launch starts anything";
}

TEST_F(InstalledProgramsTest, TakesTheProductsNameInAnyCaseOrInPersian) {
  const fs::path folders[] = {scratch_ / "KOVEL", scratch_ / "KoVeL Chat", scratch_ / "برنامه‌های کوول",
                              scratch_ / "\u212Aovel"};  // the Kelvin sign lower-cases to "k"
  json listed = json::array();
  for (const fs::path& folder : folders) {
    make_file(folder / "app.exe");
    listed.push_back(entry(folder.string()));
  }
  registry_lists(listed);
  ASSERT_EQ(list().size(), std::size(folders));
  for (const fs::path& folder : folders) {
    programs_.clear_log();
    EXPECT_EQ(launch(folder.string()), nullptr) << folder;
    EXPECT_EQ(launches(1), (std::vector<Argv>{{"explorer.exe", (folder / "app.exe").string()}})) << folder;
  }
}

TEST_F(InstalledProgramsTest, LaunchesAFoldersFirstProgramInCodePointOrder) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"uninstall.exe", "unins000.exe", "app.exe", "Zed.exe"}, "Zed.exe"},
      {{"b.EXE", "c.exe", "readme.txt"}, "b.EXE"},
      {{"UNINS001.EXE", "Uninstall Kovel.exe", "z.exe"}, "z.exe"},
      {{"setup.exe.txt", "x.exe"}, "x.exe"},
      {{"é.exe", "z.exe"}, "z.exe"},
      {{"_a.exe", "a.exe", "B.exe"}, "B.exe"},
  };
  int folder_number = 0;
  for (const auto& [names, chosen] : cases) {
    const fs::path folder = apps() / std::to_string(folder_number++);
    for (const std::string& name : names) make_file(folder / name);
    registry_lists(json::array({entry(folder.string())}));
    programs_.clear_log();
    EXPECT_EQ(launch(folder.string()), nullptr) << chosen;
    EXPECT_EQ(launches(1), (std::vector<Argv>{{"explorer.exe", (folder / chosen).string()}})) << chosen;
  }
  // A folder whose name ends in ".exe" qualifies like a file.
  const fs::path folder = apps() / "with-folder";
  fs::create_directories(folder / "a.exe");
  make_file(folder / "b.exe");
  registry_lists(json::array({entry(folder.string())}));
  programs_.clear_log();
  EXPECT_EQ(launch(folder.string()), nullptr);
  EXPECT_EQ(launches(1), (std::vector<Argv>{{"explorer.exe", (folder / "a.exe").string()}}));
}

TEST_F(InstalledProgramsTest, LaunchesOnlyFromTheListedLocations) {
  const fs::path listed = make_file(apps() / "Listed" / "app.exe");
  const fs::path unlisted = make_file(apps() / "Unlisted" / "app.exe");
  const fs::path elsewhere = make_file(scratch_ / "kovel-elsewhere" / "app.exe");
  fs::create_directory_symlink(elsewhere.parent_path(), apps() / "Listed" / "link");
  registry_lists(json::array({entry((apps() / "Listed").string())}));
  ASSERT_EQ(list().size(), 1u);

  programs_.clear_log();
  for (const fs::path& path : {unlisted, apps() / "Listed" / "link" / "app.exe", apps() / "Listed" / "link"})
    EXPECT_EQ(launch(path.string()), json({{"error", "not installed"}})) << path;
  EXPECT_EQ(launches(0), std::vector<Argv>{});
  EXPECT_EQ(queries(), 3u) << "a program outside the remembered locations has the list asked afresh";

  // The registry has changed since the page last listed the programs.
  registry_lists(json::array({entry((apps() / "Unlisted").string())}));
  programs_.clear_log();
  EXPECT_EQ(launch(unlisted.string()), nullptr);
  EXPECT_EQ(launches(1), (std::vector<Argv>{{"explorer.exe", unlisted.string()}}));
  EXPECT_EQ(launch(listed.string()), json({{"error", "not installed"}}));
}

TEST_F(InstalledProgramsTest, NeverLaunchesADownloadedFileEvenWhenTheRegistryListsItsFolder) {
  const std::string name = "KovelLaunchCheck-" + std::to_string(::getpid()) + ".exe";
  const auto downloaded = downloads::create_download_file("kovel-bodrin", name);
  ASSERT_TRUE(downloaded) << downloaded.error();
  registry_lists(
      json::array({entry(downloaded->parent_path().string()), entry(downloads::user_temporary_directory().string())}));
  ASSERT_EQ(list().size(), 2u);
  EXPECT_EQ(launch(downloaded->string()), json({{"error", "not installed"}}));
  EXPECT_EQ(launch(downloaded->parent_path().string()), json({{"error", "not installed"}}));
  fs::remove(*downloaded);
  EXPECT_EQ(launches(0), std::vector<Argv>{});
}

TEST_F(InstalledProgramsTest, AnswersWhyTheLaunchCouldNotStartOrList) {
  const fs::path tool = make_file(apps() / "Tool" / "tool.exe");
  registry_lists(json::array({entry(apps().string())}));
  ASSERT_EQ(list().size(), 1u);
  programs_.remove("explorer.exe");
  EXPECT_EQ(launch(tool.string()), json({{"error", std::string(program_not_found)}}));

  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every folder";
  fs::permissions(apps() / "Tool", fs::perms::none);
  EXPECT_EQ(launch((apps() / "Tool").string()), json({{"error", os_error_text(EACCES)}}));
}

TEST_F(InstalledProgramsTest, TakesThePathArgumentFirst) {
  EXPECT_EQ(calls_.call("kovel_bodrin_launch"),
            json({{"error",
                   "invalid args `path` for command `kovel_bodrin_launch`: command kovel_bodrin_launch "
                   "missing required key path"}}));
  EXPECT_EQ(
      calls_.call("kovel_bodrin_launch", {{"path", 3}}),
      json({{"error", "invalid args `path` for command `kovel_bodrin_launch`: expected a string, found a number"}}));
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
}

}  // namespace
}  // namespace kovel::bodrin
