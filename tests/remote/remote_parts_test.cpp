// The remote-desktop companion's parts in any edition: the scripts and how
// their values read back, the password rule, the engine's state, where the
// engine is looked for, run_capture against a chatty engine, and the gate
// that refuses every command outside the remote-desktop edition.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/process.h"
#include "remote/engine.h"
#include "remote/engine_install.h"
#include "remote/engine_runs.h"
#include "remote/engine_scripts.h"
#include "remote/engine_state.h"
#include "remote/remote_desktop_commands.h"
#include "remote/script_reading.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/stand_ins.h"
#include "util/os_error.h"

namespace kovel::remote {
namespace {

namespace fs = std::filesystem;
using kovel::testing::ScopedEnvironment;
using nlohmann::json;
using testing::EngineInstall;
using testing::read_single_quoted;
using testing::split_command_line;

TEST(EngineScripts, QuoteEveryValueAsAPowerShellLiteral) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C:\\Program Files\\KovelRemoteDesktop\\KovelRemoteDesktop.exe",
       "'C:\\Program Files\\KovelRemoteDesktop\\KovelRemoteDesktop.exe'"},
      {"", "''"},
      {"O'Brien", "'O''Brien'"},
      {"''", "''''''"},
      {"a\u2018b\u2019c\u201Ad\u201Be", "'a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be'"},
      {"$(Remove-Item C:\\) `n \"x\" ; & |", "'$(Remove-Item C:\\) `n \"x\" ; & |'"},
      {"\u201C\u201D", "'\u201C\u201D'"},  // double quotes mean nothing inside single quotes
  };
  for (const auto& [text, literal] : cases) {
    EXPECT_EQ(powershell_literal(text), literal) << text;
    const auto read = read_single_quoted(literal);
    EXPECT_EQ(read.skeleton, "?") << text;
    EXPECT_EQ(read.literals, std::vector<std::string>{std::string(text)}) << text;
  }
}

TEST(EngineScripts, HandTheEngineItsPathAndSwitchesAsThePartsSay) {
  const std::string engine = "C:\\Program Files\\KovelRemoteDesktop\\KovelRemoteDesktop.exe";
  EXPECT_EQ(install_service_script(engine),
            "Start-Process -FilePath 'C:\\Program Files\\KovelRemoteDesktop\\KovelRemoteDesktop.exe' "
            "-ArgumentList '--install-service' -Verb RunAs -WindowStyle Hidden");
  EXPECT_EQ(set_password_script(engine, "s3cret pass\\"),
            "Start-Process -FilePath 'C:\\Program Files\\KovelRemoteDesktop\\KovelRemoteDesktop.exe' "
            "-ArgumentList '--password','\"s3cret pass\\\\\"' -Verb RunAs -WindowStyle Hidden -Wait");
  // A quote in the engine's own path cannot end its literal either.
  const std::string odd_engine = "C:\\Users\\O'Brien\u2019s\\engine\\kovelremotedesktop.exe";
  for (const std::string& script : {install_service_script(odd_engine), set_password_script(odd_engine, "12345678")}) {
    const auto read = read_single_quoted(script);
    ASSERT_FALSE(read.literals.empty()) << script;
    EXPECT_EQ(read.literals.front(), odd_engine);
    EXPECT_TRUE(read.skeleton.starts_with("Start-Process -FilePath ? -ArgumentList ?")) << read.skeleton;
  }
}

TEST(EngineScripts, APasswordReachesTheEngineAsExactlyOneArgument) {
  const std::string passwords[] = {"two words here",   "tab\there",         "ends with \\",
                                   "ends with \\\\",   "\\\\server\\share", "\u2018quoted\u2019 \u201Athus\u201B",
                                   "$(calc) ; & | `n", "رمز عبور خوب",      "-NoProfile -Command x",
                                   "   leading",       "trailing   "};
  for (const std::string& password : passwords) {
    const auto read = read_single_quoted(set_password_script("C:\\e.exe", password));
    EXPECT_EQ(read.skeleton, "Start-Process -FilePath ? -ArgumentList ?,? -Verb RunAs -WindowStyle Hidden -Wait")
        << password;
    ASSERT_EQ(read.literals.size(), 3u) << password;
    EXPECT_EQ(read.literals[1], "--password");
    // PowerShell joins the argument list with spaces into the engine's command line.
    EXPECT_EQ(split_command_line(read.literals[1] + " " + read.literals[2]),
              (std::vector<std::string>{"--password", password}))
        << password;
  }
  EXPECT_EQ(command_line_argument("a\\\"b"), "\"a\\\\\\\"b\"") << "backslashes before a quote are doubled too";
  EXPECT_EQ(split_command_line(command_line_argument("a\\\"b\\")), std::vector<std::string>{"a\\\"b\\"});
}

TEST(EnginePassword, TakesEightCharactersUpTo128BytesWithoutQuotes) {
  const auto repeat = [](std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::pair<std::string, bool> cases[] = {
      {"1234567", false},
      {"12345678", true},
      {repeat("ب", 8), true},  // 16 bytes, 8 characters
      {repeat("ب", 7), false},
      {repeat("😀", 8), true},
      {repeat("a", 128), true},
      {repeat("a", 129), false},
      {repeat("ب", 64), true},   // 128 bytes
      {repeat("ب", 65), false},  // 130 bytes
      {"abcd'efgh", false},
      {"abcd\"efgh", false},
      {"'", false},
      {"abcd\u2019efgh", true},  // a typographic quote is quoted away, not refused
      {"with space", true},
      {std::string("abcd\0efgh", 9), false},
      {"", false},
  };
  for (const auto& [password, acceptable] : cases) EXPECT_EQ(is_acceptable_password(password), acceptable) << password;
}

TEST(EngineState, TakesTheFirstObjectLineAndKeepsTheIdOnlyWithTheService) {
  const std::pair<std::string_view, json> cases[] = {
      {"Kovel Remote Desktop 1.4\n{\"service\":true,\"id\":\"123 456 789\",\"version\":\"1.4\"}",
       {{"id", "123 456 789"}, {"installed", true}, {"service", true}, {"version", "1.4"}}},
      {"banner\r\n{\"service\":false,\"id\":\"123\"}\r\n", {{"id", nullptr}, {"installed", true}, {"service", false}}},
      {"{\"id\":\"123\"}", {{"id", nullptr}, {"installed", true}}},
      {"{\"service\":1,\"id\":\"123\"}", {{"id", nullptr}, {"installed", true}, {"service", 1}}},
      {"{\"service\":\"true\",\"id\":\"123\"}", {{"id", nullptr}, {"installed", true}, {"service", "true"}}},
      {"  \t{\"service\":true,\"id\":7}", {{"id", 7}, {"installed", true}, {"service", true}}},
      {"{\"service\":true}", {{"installed", true}, {"service", true}}},  // an id it lacks is not made up
      {"{\"installed\":false,\"service\":true,\"id\":1}", {{"id", 1}, {"installed", true}, {"service", true}}},
      {"no json here", {{"id", nullptr}, {"installed", true}}},
      {"", {{"id", nullptr}, {"installed", true}}},
      {"{not json\n{\"service\":true,\"id\":1}", {{"id", nullptr}, {"installed", true}}},  // only the first counts
      {"x {\"service\":true}\n{\"service\":true,\"id\":2}", {{"id", 2}, {"installed", true}, {"service", true}}},
      {"[1]\n{\"a\":{\"b\":[1,2]}}", {{"a", {{"b", {1, 2}}}}, {"id", nullptr}, {"installed", true}}},
      {"{\"service\":true,\"id\":1} trailing", {{"id", nullptr}, {"installed", true}}},
  };
  for (const auto& [output, state] : cases) EXPECT_EQ(engine_state(output), state) << output;
  EXPECT_EQ(engine_state("{\"z\":1,\"b\":2}").dump(), R"({"b":2,"id":null,"installed":true,"z":1})");
}

TEST(FindEngine, LooksBesideTheProgramThenUnderEachProgramFilesFolder) {
  const fs::path beside =
      fs::path(*platform::own_executable_path()).parent_path() / "engine" / "kovelremotedesktop.exe";
  const auto under = [](const std::string& folder) {
    return std::vector<fs::path>{fs::path(folder) / "KovelRemoteDesktop" / "KovelRemoteDesktop.exe",
                                 fs::path(folder) / "KovelRemoteDesktop" / "kovelremotedesktop.exe"};
  };
  struct Case {
    std::optional<std::string> files, w6432;
    std::vector<fs::path> after_beside;
  };
  std::vector<fs::path> both = under("/pf");
  for (const fs::path& path : under("/pw")) both.push_back(path);
  const Case cases[] = {
      {"/pf", "/pw", both},
      {std::nullopt, "/pw", under("/pw")},
      {"/pf", std::nullopt, under("/pf")},
      {std::nullopt, std::nullopt, {}},
      {"", "/pw", under("/pw")},             // empty: no base, not the working directory
      {"relative/pf", "/pw", under("/pw")},  // nor a folder below it
      {"/p\xFF", "/pw", under("/pw")},       // not valid Unicode
  };
  for (const Case& c : cases) {
    const ScopedEnvironment folders({{"ProgramFiles", c.files}, {"ProgramW6432", c.w6432}});
    std::vector<fs::path> expected = {beside};
    expected.insert(expected.end(), c.after_beside.begin(), c.after_beside.end());
    EXPECT_EQ(engine_candidates(), expected) << c.files.value_or("(unset)") << " " << c.w6432.value_or("(unset)");
  }
}

TEST(FindEngine, FindsTheFirstCandidateThatExists) {
  const ScopedEnvironment no_folders({{"ProgramFiles", std::nullopt}, {"ProgramW6432", std::nullopt}});
  EXPECT_EQ(find_engine(), std::nullopt);
  {
    const EngineInstall only_w6432("ProgramW6432", "kovelremotedesktop.exe");
    EXPECT_EQ(find_engine(), only_w6432.engine());
    const EngineInstall files("ProgramFiles", "kovelremotedesktop.exe");
    EXPECT_EQ(find_engine(), files.engine()) << "ProgramFiles comes before ProgramW6432";
    fs::create_directory(files.root() / "KovelRemoteDesktop" / "KovelRemoteDesktop.exe");
    EXPECT_EQ(find_engine(), files.root() / "KovelRemoteDesktop" / "KovelRemoteDesktop.exe")
        << "a folder counts, and the capitalised name comes first";
  }
  EXPECT_EQ(find_engine(), std::nullopt);
}

TEST(RunCapture, AnswersTheTrimmedOutputOfAChattyEngine) {
  const EngineInstall install;
  const auto output = [&] {
    // about 240 KiB on each stream, in turns
    const ScopedEnvironment chatty(
        {{"KOVEL_ENGINE_NOISE", std::string("3000")}, {"KOVEL_ENGINE_EXIT", std::string("3")}});
    return run_capture(install.engine().string(), "--kovel-new-password");
  }();
  ASSERT_TRUE(output) << output.error();
  EXPECT_TRUE(output->starts_with("engine: starting worker threads")) << output->substr(0, 80);
  EXPECT_TRUE(output->ends_with("Kovel Remote Desktop 1.4\r\nnew password: 7tq9-kd2m")) << "whatever its exit status";

  {
    const ScopedEnvironment info({{"KOVEL_ENGINE_INFO", std::string("\n\u3000 K\xFF \r\n")}});
    EXPECT_EQ(run_capture(install.engine().string(), "--kovel-info").value(), "K\uFFFD");
  }

  EXPECT_EQ(run_capture((install.root() / "missing.exe").string(), "--kovel-info").error(), os_error_text(ENOENT));
  EXPECT_EQ(run_capture("kovel-no-such-engine", "--kovel-info").error(), program_not_found);
}

TEST(RemoteDesktopGate, RefusesEveryCommandOutsideTheRemoteDesktopEdition) {
  const EngineInstall install;
  kovel::testing::ProgramDirectory programs;
  programs.add_stand_in("powershell");
  kovel::testing::ShellCalls calls({remote_desktop_commands()});
  const json refusal = {{"error", "not the remote-desktop app"}};
  EXPECT_EQ(calls.call("kovel_rd_start"), refusal);
  EXPECT_EQ(calls.call("kovel_rd_set_password", {{"password", "a good password"}}), refusal);
  EXPECT_EQ(calls.call("kovel_rd_set_password", {{"password", "bad"}}), refusal);
  EXPECT_EQ(calls.call("kovel_rd_new_password"), refusal);
  EXPECT_EQ(calls.call("kovel_rd_info"), refusal);
  EXPECT_EQ(calls.call("kovel_rd_set_password"),
            json({{"error",
                   "invalid args `password` for command `kovel_rd_set_password`: command "
                   "kovel_rd_set_password missing required key password"}}));
  EXPECT_EQ(programs.runs(), std::vector<kovel::testing::Argv>{}) << "neither PowerShell nor the engine ran";
}

}  // namespace
}  // namespace kovel::remote
