// The window, panel-window and page-ready commands against the in-process backend.
#include <gtest/gtest.h>

#include "main/commands.h"
#include "main/panel_windows.h"
#include "shell/shell.h"
#include "support/answers.h"
#include "support/test_backend.h"

namespace kovel::app {
namespace {

using nlohmann::json;

// Both the address main opens on and the address a panel window's initialization script has to
// carry.
constexpr std::string_view platform_page = "https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20";

class WindowCommandsTest : public ::testing::Test {
 protected:
  WindowCommandsTest()
      : backend_(std::make_shared<testing::TestBackend>()),
        access_(std::move(config::build_access_table()).value()),
        shell_(backend_, access_) {
    // The commands have to be in the dispatcher before the first call, which any test may make
    // straight away.
    for (auto table : program_commands()) shell_.dispatcher().add(table);
    open("main", platform_page);
  }

  // A separate void function because the ASSERT macros return from where they stand, which a
  // constructor does not allow.
  void open(std::string label, std::string_view address) {
    ASSERT_TRUE(backend_->create_window({.label = std::move(label), .address = std::string(address)}));
  }

  // Calls as the page in `window` would, and waits for the answer.
  shell::Answer call(const std::string& command, json args, std::string window = "main") {
    const std::string id = std::to_string(next_id_++);
    shell::Call from_page = answers_.call(id, command, std::move(args), window);
    // The origin is taken from the page the backend holds for that window, so a test changes it by
    // opening a window on another address, as it does with kovel-battle-2.
    from_page.origin = backend_->calling_page(window);
    shell_.dispatcher().dispatch(std::move(from_page), shell_.app());
    // next_id_ has already moved on, so it equals the number of calls made so far: the first call
    // has id "0" and waits with 1.
    EXPECT_TRUE(answers_.wait_for(next_id_));
    backend_->settle();
    return answers_.answer(id);
  }

  // The order matters: members are built as declared, and shell_ is constructed from backend_ and
  // access_.
  std::shared_ptr<testing::TestBackend> backend_;
  config::AccessTable access_;
  testing::Answers answers_;
  shell::Shell shell_;
  std::size_t next_id_ = 0;
};

TEST_F(WindowCommandsTest, WindowControlRunsEachOperationOnTheCallingWindow) {
  struct Case {
    json args;
    std::vector<std::string> requests;
  };
  // A missing or null width or height falls back to 1280 or 800, and fractions are kept. Sizes are
  // held between 320x240 and 7680x4320, so 100x50 becomes 320x240. Leaving fullscreen and
  // unmaximizing come before the size request, and centring comes last, as it depends on the new
  // size. Other operations ignore a width, as maximize does here.
  const Case cases[] = {
      {{{"op", "size"}}, {"main leave_fullscreen", "main unmaximize", "main size 1280x800", "main center"}},
      {{{"op", "size"}, {"width", 100}, {"height", 50}},
       {"main leave_fullscreen", "main unmaximize", "main size 320x240", "main center"}},
      {{{"op", "size"}, {"width", 9000}, {"height", 9000}},
       {"main leave_fullscreen", "main unmaximize", "main size 7680x4320", "main center"}},
      {{{"op", "size"}, {"width", 1000.5}, {"height", nullptr}},
       {"main leave_fullscreen", "main unmaximize", "main size 1000.5x800", "main center"}},
      {{{"op", "front"}}, {"main show", "main focus"}},
      {{{"op", "ontop"}}, {"main keep_above"}},
      {{{"op", "notontop"}}, {"main stop_keeping_above"}},
      {{{"op", "framed"}}, {"main decorate"}},
      {{{"op", "frameless"}}, {"main undecorate"}},
      {{{"op", "maximize"}, {"width", 10}}, {"main maximize"}},
      {{{"op", "minimize"}}, {"main minimize"}},
      {{{"op", "fullscreen"}}, {"main enter_fullscreen"}},
  };
  for (const Case& c : cases) {
    // The backend's list of requests keeps growing over the loop, so only the part added since
    // this count belongs to the case.
    const std::size_t before = backend_->requests().size();
    const auto answer = call("kovel_window_ctl", c.args);
    EXPECT_TRUE(answer.ok) << c.args;
    const auto requests = backend_->requests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(before), requests.end()), c.requests)
        << c.args;
  }
}

TEST_F(WindowCommandsTest, WindowControlRefusesUnknownWordsAndBadArguments) {
  // Words match exactly, with no trimming or case folding. An empty op is an unknown word, while
  // an absent one is an argument error, checked below.
  for (const char* op : {"Size", " size", "size ", "CLOSE", "", "resize"}) {
    const auto answer = call("kovel_window_ctl", {{"op", op}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "kovel_window_ctl: unknown op") << op;
  }
  EXPECT_EQ(call("kovel_window_ctl", json::object()).value,
            "invalid args `op` for command `kovel_window_ctl`: command kovel_window_ctl missing required key op");
  // A number in a string is not converted. The width is checked before the first request goes out,
  // so the window is not left half changed.
  EXPECT_EQ(call("kovel_window_ctl", {{"op", "size"}, {"width", "900"}}).value,
            "invalid args `width` for command `kovel_window_ctl`: expected a number, found a string");
  EXPECT_TRUE(backend_->requests().empty()) << "no window was touched";
}

TEST_F(WindowCommandsTest, WindowControlAnswersTheDecidingOperationOnly) {
  open("kovel-battle-1", platform_page);
  // Failure is set for this window alone: its front and size answer not ok, while main can still
  // close itself below and get its answer.
  backend_->fail_requests("kovel-battle-1");
  EXPECT_FALSE(call("kovel_window_ctl", {{"op", "front"}}, "kovel-battle-1").ok);
  EXPECT_FALSE(call("kovel_window_ctl", {{"op", "size"}}, "kovel-battle-1").ok);
  EXPECT_TRUE(call("kovel_window_ctl", {{"op", "close"}}).ok);
  EXPECT_FALSE(backend_->has_window("main"));
}

TEST(PanelWindowLabel, KeepsOnlyLabelCharactersUpTo48) {
  // An absent label, an empty one and one with no usable character all end in the same default.
  EXPECT_EQ(clean_window_label(std::nullopt), "kovel-game");
  EXPECT_EQ(clean_window_label(""), "kovel-game");
  EXPECT_EQ(clean_window_label("???"), "kovel-game");
  EXPECT_EQ(clean_window_label("private-a b/c.d"), "private-abcd");
  EXPECT_EQ(clean_window_label("kovel-battle-\xD8\xA7x"), "kovel-battle-x");
  EXPECT_EQ(clean_window_label(std::string(60, 'a')), std::string(48, 'a'));
  // The limit counts kept characters: after 47 letters the space and both dots are dropped, b
  // becomes the 48th, and the rest is cut.
  EXPECT_EQ(clean_window_label(std::string(47, 'a') + " ..b_c"), std::string(47, 'a') + "b");
}

TEST_F(WindowCommandsTest, OpenWindowBuildsAPanelWindowOnThePlatformHost) {
  EXPECT_TRUE(
      call(
          "kovel_open_window",
          {{"url", "HTTPS://WEB.kovel.ir:8443/app/other?x=1"}, {"width", 100}, {"height", 100}, {"label", "private-1"}})
          .ok);
  const auto window = backend_->window("private-1");
  ASSERT_TRUE(window);
  // Scheme and host come out in lower case, and the port stays: a port other than the default does
  // not make the host foreign.
  EXPECT_EQ(window->spec.address, "https://web.kovel.ir:8443/app/other?x=1");
  // Panel windows have a higher minimum than kovel_window_ctl: 100x100 grows to 480x360, not
  // 320x240.
  EXPECT_EQ(window->spec.inner_size.width, 480);
  EXPECT_EQ(window->spec.inner_size.height, 360);
  EXPECT_EQ(window->spec.title, default_window_title);
  // The script names the platform page, not the address this window was asked to open.
  EXPECT_TRUE(window->spec.initialization_script.starts_with(
      "window.__KV_PANEL_URL=\"https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20\";\n"));

  // No label is given, so the window is kovel-game. The width is capped at 7680, the absent height
  // becomes 800, and an empty title is kept where an absent one gets the default.
  EXPECT_TRUE(call("kovel_open_window", {{"url", "https://web.kovel.ir/x"}, {"width", 10000}, {"title", ""}}).ok);
  const auto game = backend_->window("kovel-game");
  ASSERT_TRUE(game);
  EXPECT_EQ(game->spec.inner_size.width, 7680);
  EXPECT_EQ(game->spec.inner_size.height, 800);
  EXPECT_EQ(game->spec.title, "");
}

TEST_F(WindowCommandsTest, OpenWindowBringsAnExistingLabelToTheFront) {
  const std::size_t before = backend_->requests().size();
  EXPECT_TRUE(call("kovel_open_window", {{"url", "https://web.kovel.ir/other"}, {"label", "main"}}).ok);
  const auto requests = backend_->requests();
  EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(before), requests.end()),
            (std::vector<std::string>{"main show", "main focus"}));
  EXPECT_EQ(backend_->window("main")->spec.address, platform_page) << "not navigated";
}

TEST_F(WindowCommandsTest, WindowOpenersRefuseAddressesOffThePlatformHost) {
  struct Case {
    std::string_view url;
    std::string_view panel_text, app_text;
  };
  // Foreign covers a wrong scheme, a sibling host and a host that merely begins with the right
  // name. Bad addresses are those that do not parse without a base. Both commands judge alike, but
  // only the panel one puts its name before the text.
  const Case cases[] = {
      {"http://web.kovel.ir/app", "kovel_open_window: foreign host refused", "foreign host refused"},
      {"https://pemi.kovel.ir/app", "kovel_open_window: foreign host refused", "foreign host refused"},
      {"https://web.kovel.ir.evil.example/", "kovel_open_window: foreign host refused", "foreign host refused"},
      {"/app/media-video", "kovel_open_window: bad address", "bad address"},
      {"word", "kovel_open_window: bad address", "bad address"},
      {"https://", "kovel_open_window: bad address", "bad address"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("kovel_open_window", {{"url", c.url}}).value, c.panel_text) << c.url;
    EXPECT_EQ(call("kovel_open_app_window", {{"url", c.url}}).value, c.app_text) << c.url;
  }
  // None of the calls gave a label, so an address let through would have opened a window under
  // this default.
  EXPECT_FALSE(backend_->has_window("kovel-game"));
}

TEST_F(WindowCommandsTest, ReadyAndGatesAdmitOnlyTheOwnPage) {
  open("private-1", platform_page);
  open("kovel-battle-2", "kovel-local://localhost/index.html");
  // private-1 shows the same page as main and is still refused, so the address alone does not
  // admit a call.
  EXPECT_EQ(call("kovel_app_ready", json::object(), "private-1").value, "ready: not the application's own page");
  EXPECT_EQ(call("kovel_gate_open", json::object(), "private-1").value, "gate: not the application's own page");
  EXPECT_EQ(call("kovel_gate_show", json::object(), "kovel-battle-2").value, "gate: not the application's own page");
  // Hidden first, so that the visible state below can only come from kovel_gate_show. The unknown
  // argument in that call is ignored.
  ASSERT_TRUE(backend_->window_op("main", shell::WindowOp::hide));
  EXPECT_TRUE(call("kovel_gate_show", {{"anything", 1}}).ok);
  EXPECT_TRUE(backend_->window("main")->visible);
  EXPECT_TRUE(call("kovel_app_ready", json::object()).ok);
}

}  // namespace
}  // namespace kovel::app
