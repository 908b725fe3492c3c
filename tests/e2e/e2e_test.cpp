// The shell binary of a test build, run on the private desktop against the
// loopback platform: start-up, the splash and the first page's command calls.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>

#include "e2e/shell_scenario.h"
#include "support/stand_ins.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;

struct SplashClosing {
  int milliseconds = 0;
  std::string reason;
};

class ShellScenario : public ShellScenarioFixture {
 protected:
  std::optional<SplashClosing> wait_for_splash_closing() {
    static const std::regex line(R"(splash: closed after (\d+) ms \((page ready|timeout)\))");
    auto groups = shell_->wait_for_line(line, 30s);
    if (!groups) return std::nullopt;
    return SplashClosing{std::stoi((*groups)[1]), (*groups)[2]};
  }

  // The splash, once it is the one window with the display name and 640×400.
  std::optional<DesktopWindow> wait_for_splash() {
    std::optional<DesktopWindow> splash;
    poll_until(
        [&] {
          auto windows = windows_titled(display_name);
          if (!windows || windows->size() != 1 || windows->front().width != 640) return false;
          splash = windows->front();
          return true;
        },
        10s);
    return splash;
  }
};

TEST_F(ShellScenario, TheSplashGivesWayToTheMaximisedMainWindowWhenThePageIsReady) {
  ASSERT_NO_FATAL_FAILURE(launch("startup.html"));

  const auto splash = wait_for_splash();
  ASSERT_TRUE(splash) << "no splash";
  EXPECT_EQ(splash->height, 400);
  EXPECT_NEAR(splash->x, (screen_width - 640) / 2, 1);
  EXPECT_NEAR(splash->y, (screen_height - 400) / 2, 1);
  const auto splash_states = window_states(splash->id);
  ASSERT_TRUE(splash_states) << splash_states.error();
  EXPECT_TRUE(has_state(*splash_states, "_NET_WM_STATE_ABOVE"));

  EXPECT_EQ(result("startup"), nlohmann::json({{"ok", nullptr}}));
  const auto closing = wait_for_splash_closing();
  ASSERT_TRUE(closing) << "no splash line";
  EXPECT_EQ(closing->reason, "page ready");
  EXPECT_GE(closing->milliseconds, 1500);

  const auto main = wait_for_main_window();
  ASSERT_TRUE(main) << "no lone maximised main window";
  EXPECT_NE(main->id, splash->id);
  EXPECT_TRUE(poll_until(
      [&] {
        const auto active = active_window();
        return active && *active == main->id;
      },
      5s))
      << "the main window does not have the focus";

  // The page came through the proxy, for the web host.
  const auto targets = server_->tunnel_targets();
  EXPECT_NE(std::find(targets.begin(), targets.end(), "web.kovel.test:443"), targets.end());
  const auto requests = server_->requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const SeenRequest& request) {
    return request.method == "GET" && request.host == "web.kovel.test" && request.path == "/startup.html";
  }));
}

TEST_F(ShellScenario, AMainPageThatNeverReportsReadyIsShownAfterTheTimeout) {
  ASSERT_NO_FATAL_FAILURE(launch("never-ready.html"));

  EXPECT_EQ(result("never-ready"), nlohmann::json({{"loaded", true}}));
  const auto closing = wait_for_splash_closing();
  ASSERT_TRUE(closing) << "no splash line";
  EXPECT_EQ(closing->reason, "timeout");
  EXPECT_GE(closing->milliseconds, 8000);
  EXPECT_LT(closing->milliseconds, 9000);
  EXPECT_TRUE(wait_for_main_window()) << "no lone maximised main window";
}

TEST_F(ShellScenario, APlainPageIsReportedReadyByTheInjectedSignal) {
  ASSERT_NO_FATAL_FAILURE(launch("plain.html"));

  const auto closing = wait_for_splash_closing();
  ASSERT_TRUE(closing) << "no splash line";
  EXPECT_EQ(closing->reason, "page ready");
  EXPECT_LT(closing->milliseconds, 8000);
  EXPECT_TRUE(wait_for_main_window()) << "no lone maximised main window";
}

TEST_F(ShellScenario, CommandsOutsideTheGrantOrWithoutAHandlerAreRejectedWithTheirTexts) {
  ASSERT_NO_FATAL_FAILURE(launch("refusals.html"));

  EXPECT_EQ(result("refusals"), nlohmann::json::parse(R"({
    "kovel_no_such_command": {"error": "Command kovel_no_such_command not allowed by ACL"},
    "av_scan": {"error": "Command av_scan not allowed by ACL"},
    "pemi_devtools": {"error": "Command pemi_devtools not found"}
  })"));
}

// What a hostile page and its frames did to the bridge, finding by finding:
// each call answered once, with the value or the refusal given here.
TEST_F(ShellScenario, TheBridgeAnswersEveryCallOfAHostilePageOnceAndNoFrameReachesTheShell) {
  ASSERT_NO_FATAL_FAILURE(launch("hostile.html"));
  const auto found = result("hostile");
  ASSERT_TRUE(found);
  SCOPED_TRACE(found->dump());

  using nlohmann::json;
  const std::string unsendable = "the call's arguments cannot be sent as JSON: ";
  // An expected value, or for an "answered" case any answer, or the start of
  // the refusal's text.
  struct Case {
    const char* finding;
    json expected;
    std::string refusal_start = {};
  };
  const json answered = "answered";
  const Case cases[] = {
      {"early", answered},
      {"function_member", answered},
      {"symbol", answered},
      {"symbol_member", answered},
      {"proxy", answered},
      {"weak_map", answered},
      {"dom_node", answered},
      {"throwing_getter", {{"error", unsendable + "a getter that throws"}}},
      {"cycle", nullptr, unsendable},
      {"big_int", nullptr, unsendable},
      {"nested_50000", nullptr, unsendable},
      {"nested_128", answered},
      {"nested_129", {{"error", "the call's arguments nest deeper than 128 levels"}}},
      {"lone_surrogate", {{"error", "the call's arguments are not JSON: a lone surrogate at offset 10"}}},
      {"nul", answered},
      {"command_lone_surrogate", {{"error", "Command tts_available\xef\xbf\xbd not allowed by ACL"}}},
      {"command_not_text", {{"error", "invalid invoke message"}}},
      {"wrong_types",
       {{"error", "invalid args `op` for command `kovel_window_ctl`: expected a string, found a number"}}},
      {"no_key_on_window", "undefined"},
      {"handler_in_page", "undefined"},
      {"forged_args", "unheard"},
      {"forged_data", "unheard"},
      {"forged_text", "unheard"},
      {"event_own_proto", {{"own", {"__proto__", "z"}}, {"polluted", nullptr}, {"prototype_is_object", true}}},
      {"same_origin_frame", {"undefined", "undefined", "undefined"}},
      {"many_in_flight", 10000},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(found->contains(c.finding)) << c.finding;
    const json& got = found->at(c.finding);
    if (!c.refusal_start.empty()) {
      EXPECT_TRUE(got.contains("error") && got["error"].is_string() &&
                  got["error"].get<std::string>().starts_with(c.refusal_start))
          << c.finding << ": " << got;
    } else if (c.expected == answered) {
      EXPECT_TRUE(got.contains("ok")) << c.finding << ": " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.finding;
    }
  }
  const json& flood = found->at("flood");
  EXPECT_EQ(flood.at("frame_saw"), json({{"origin", "https://pemi.kovel.test"},
                                         {"handler", "undefined"},
                                         {"api", "undefined"},
                                         {"top_dispatch", "refused"}}));
  EXPECT_LT(flood.at("slowest_ms").get<double>(), 100) << "the main page's no-op call while a frame floods";
  EXPECT_FALSE(shell_->wait_for_exit(100ms)) << "the shell keeps running";
}

TEST_F(ShellScenario, WindowControlSizesTheCallingWindow) {
  ASSERT_NO_FATAL_FAILURE(launch("window.html"));

  const auto found = result("window");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->at("sized"), nlohmann::json({{"ok", nullptr}}));
  EXPECT_EQ(found->at("inner"), nlohmann::json({1000, 700}));
}

TEST_F(ShellScenario, APanelWindowOpensOnThePlatformHostWithItsOwnGlobals) {
  ASSERT_NO_FATAL_FAILURE(launch("panel.html"));

  const auto opener = result("panel");
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->at("opened"), nlohmann::json({{"ok", nullptr}}));
  EXPECT_EQ(opener->at("foreign"), nlohmann::json({{"error", "kovel_open_window: foreign host refused"}}));

  const auto child = result("panel-child");
  ASSERT_TRUE(child);
  EXPECT_EQ(child->at("panel_url"), "https://web.kovel.test/app/media-video?standalone=1&sv=1.0.1.20");
  EXPECT_EQ(child->at("boot_lang"), "undefined");
  EXPECT_EQ(child->at("ready"), nlohmann::json({{"error", "ready: not the application's own page"}}));
  EXPECT_EQ(child->at("size"), nlohmann::json({480, 800}));
  EXPECT_TRUE(poll_until(
      [] {
        auto w = windows_titled("Panel");
        return w && w->size() == 1;
      },
      10s));
}

// Speech exists when `spd-say` is on the search path the shell gets; the
// search path holds nothing but stand-ins, so the machine's own programs
// cannot decide.
struct SpeechCase {
  std::string name;
  bool speech_program_on_path;
};

void PrintTo(const SpeechCase& speech, std::ostream* out) { *out << speech.name; }

class SpeechScenario : public ShellScenario, public ::testing::WithParamInterface<SpeechCase> {};

TEST_P(SpeechScenario, TtsAvailableTellsWhetherTheSpeechProgramIsOnThePath) {
  const kovel::testing::ProgramDirectory programs(kovel::testing::ProgramDirectory::Search::only);
  programs.add_stand_in("which");
  if (GetParam().speech_program_on_path) programs.add_stand_in("spd-say");
  ASSERT_NO_FATAL_FAILURE(launch("tts.html"));

  EXPECT_EQ(result("tts"), nlohmann::json({{"ok", GetParam().speech_program_on_path}}));
}

INSTANTIATE_TEST_SUITE_P(Path, SpeechScenario,
                         ::testing::Values(SpeechCase{"with_spd_say", true}, SpeechCase{"without_spd_say", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kovel::e2e
