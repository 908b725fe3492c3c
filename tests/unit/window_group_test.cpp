// The window and webview groups against the in-process backend: which
// window each call reads, the monitor choices, the one toggle, and the
// errors of a wrong label or argument.
#include <gtest/gtest.h>

#include <set>

#include "config/builtin_commands.h"
#include "config/permissions.h"
#include "shell/builtin/webview_commands.h"
#include "shell/builtin/window_commands.h"
#include "support/shell_calls.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

constexpr std::string_view battle = "kovel-battle-1";

// Each test starts from main at 10,40 and the battle window at 100,200. They differ in most
// states, so a read that picks the wrong window gives a visibly wrong answer.
class WindowGroupTest : public ::testing::Test {
 protected:
  WindowGroupTest() : shell_({window_builtin_commands(), webview_builtin_commands()}) {
    // Beside "main" as the shell opens it by default, a window that differs
    // from it in every state a read can answer.
    WindowSpec other;
    other.label = battle;
    other.title = "Battle";
    other.inner_size = {480, 360};
    other.visible = false;
    other.maximized = true;
    other.resizable = false;
    other.decorated = false;
    other.always_on_top = true;
    other.focused = true;
    // EXPECT rather than ASSERT, because ASSERT would need to return from the constructor. The
    // window must exist before it is moved below.
    EXPECT_TRUE(backend().create_window(other));
    backend().move_window("main", {10, 40});
    backend().move_window(battle, {100, 200});
  }

  testing::TestBackend& backend() { return shell_.backend(); }

  // The call's value, or {"error": its text}.
  json call(const std::string& command, json args = json::object(), std::string window = "main") {
    return shell_.call(command, std::move(args), std::move(window));
  }

  testing::ShellCalls shell_;
};

TEST(WindowGroupTables, HandleEveryAdmittedCommandOfTheirGroupsAndNoRefusedOne) {
  std::set<std::string> handled;
  // emplace reports false for a name already in the set, so a command handled twice, even across
  // the two tables, fails here.
  for (const auto table : {window_builtin_commands(), webview_builtin_commands()})
    for (const CommandSpec& command : table) EXPECT_TRUE(handled.emplace(command.name).second) << command.name;

  std::set<std::string> admitted;
  for (const config::BuiltinCommand& command : config::builtin_commands) {
    if (command.group != "window" && command.group != "webview") continue;
    // The key joins group and name in the form the handlers are registered under, such as
    // window:title, which lets the two sets be compared directly.
    const std::string key = config::builtin_command_key(command.group, command.name);
    if (command.admitted) admitted.insert(key);
  }
  // Equality works both ways: an admitted command without a handler fails, and so does a handler
  // for a refused one.
  EXPECT_EQ(handled, admitted);
  // Catches a command that disappears from both lists at once, which the comparison above would
  // not notice.
  EXPECT_EQ(handled.size(), 28u + 4u);
}

TEST_F(WindowGroupTest, StateReadsAnswerTheCallingWindowOrTheOneItsLabelNames) {
  struct Case {
    std::string command;
    json main, other;
  };
  // The frame accounts for main's outer values: x is 10 - 2 = 8, y is 40 - 2 - 28 = 10, the width
  // is 800 + 2 * 2 = 804 and the height 600 + 28 + 2 * 2 = 632. The battle window is undecorated,
  // so its inner and outer values agree. The fixture does not set maximizable; its false follows
  // from the states that are set.
  const Case cases[] = {
      {"window:scale_factor", 1, 1},
      {"window:inner_position", {{"x", 10}, {"y", 40}}, {{"x", 100}, {"y", 200}}},
      // The test backend's frame: a 2 px border and a 28 px title bar; the
      // other window has none.
      {"window:outer_position", {{"x", 8}, {"y", 10}}, {{"x", 100}, {"y", 200}}},
      {"window:inner_size", {{"width", 800}, {"height", 600}}, {{"width", 480}, {"height", 360}}},
      {"window:outer_size", {{"width", 804}, {"height", 632}}, {{"width", 480}, {"height", 360}}},
      {"window:is_fullscreen", false, false},
      {"window:is_minimized", false, false},
      {"window:is_maximized", false, true},
      {"window:is_focused", false, true},
      {"window:is_decorated", true, false},
      {"window:is_resizable", true, false},
      {"window:is_maximizable", true, false},
      {"window:is_minimizable", true, true},
      {"window:is_closable", true, true},
      {"window:is_visible", true, false},
      {"window:is_enabled", true, true},
      {"window:is_always_on_top", false, true},
      {"window:title", "", "Battle"},
      {"window:theme", "light", "light"},
      // No such thing on this platform: null rather than a refusal.
      {"window:activity_name", nullptr, nullptr},
      {"window:scene_identifier", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.command), c.main) << c.command;
    EXPECT_EQ(call(c.command, {{"label", nullptr}}), c.main) << c.command << ": a null label is no label";
    EXPECT_EQ(call(c.command, {{"label", battle}}), c.other) << c.command;
    EXPECT_EQ(call(c.command, json::object(), std::string(battle)), c.other) << c.command;
    // A label wins over the calling window in both directions, so the battle window can read main
    // as well.
    EXPECT_EQ(call(c.command, {{"label", "main"}}, std::string(battle)), c.main) << c.command;
  }
}

TEST_F(WindowGroupTest, AWrongLabelOrArgumentIsRefusedWithATextThatNamesTheCommand) {
  struct Case {
    std::string command;
    json args;
    std::string text;
  };
  // Labels are case-sensitive, so Main is not main. A required argument may be neither absent nor
  // null, and each case has its own text, whereas a null label counts as none given.
  const Case cases[] = {
      {"window:inner_size", {{"label", "nope"}}, "window:inner_size: no window labelled nope"},
      {"window:current_monitor", {{"label", "Main"}}, "window:current_monitor: no window labelled Main"},
      {"window:internal_toggle_maximize",
       {{"label", "nope"}},
       "window:internal_toggle_maximize: no window labelled nope"},
      {"webview:size", {{"label", "nope"}}, "webview:size: no window labelled nope"},
      {"webview:toggle_devtools", {{"label", "nope"}}, "webview:toggle_devtools: no window labelled nope"},
      {"window:title",
       {{"label", 5}},
       "invalid args `label` for command `window:title`: expected a string, found a number"},
      {"window:monitor_at_point",
       {{"y", 1}},
       "invalid args `x` for command `window:monitor_at_point`: command window:monitor_at_point missing required key "
       "x"},
      {"window:monitor_at_point",
       {{"x", 1}, {"y", "2"}},
       "invalid args `y` for command `window:monitor_at_point`: expected a number, found a string"},
      {"window:monitor_at_point",
       {{"x", 1}, {"y", nullptr}},
       "invalid args `y` for command `window:monitor_at_point`: expected a value, found null"},
  };
  // The doubled braces matter: they build an object with the key error, where a single pair would
  // build an array of two strings.
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), json({{"error", c.text}})) << c.command;
  EXPECT_TRUE(backend().requests().empty()) << "no window was touched";
}

TEST_F(WindowGroupTest, MonitorsAreListedAndChosenByPointAndByTheLargestShareOfTheWindow) {
  // The two stand side by side: left covers x from 0 up to 1920, and right goes on from there to
  // 3200. Right is shorter, has no name and is the primary one.
  const Monitor left{"left", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1, false};
  const Monitor right{std::nullopt, {{1920, 0}, {1280, 1024}}, {{1920, 24}, {1280, 1000}}, 2, true};
  backend().set_monitors({left, right});
  const json left_json = json::parse(R"({"name": "left", "position": {"x": 0, "y": 0},
      "size": {"width": 1920, "height": 1080}, "scale_factor": 1,
      "work_area": {"position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1040}}})");
  // A monitor without a name answers null. Position and size are passed on as they are, not
  // divided by the scale factor of 2.
  const json right_json = json::parse(R"({"name": null, "position": {"x": 1920, "y": 0},
      "size": {"width": 1280, "height": 1024}, "scale_factor": 2,
      "work_area": {"position": {"x": 1920, "y": 24}, "size": {"width": 1280, "height": 1000}}})");

  EXPECT_EQ(call("window:monitors"), json({left_json, right_json}));
  EXPECT_EQ(call("window:primary_monitor"), right_json);

  struct Point {
    double x, y;
    json monitor;
  };
  // The left and top edges belong to a monitor, the right and bottom ones do not: 1919.5 is on
  // left, 1920 already on right, and 3200 on neither. At x 2000 a y of 1024 is off, although left
  // reaches down to 1080.
  const Point points[] = {
      {0, 0, left_json},  {1919.5, 1079.5, left_json}, {1920, 0, right_json}, {3199, 1023, right_json},
      {3200, 0, nullptr}, {2000, 1024, nullptr},       {-0.5, 10, nullptr},   {10, 1080, nullptr},
  };
  for (const Point& p : points)
    EXPECT_EQ(call("window:monitor_at_point", {{"x", p.x}, {"y", p.y}}), p.monitor) << p.x << "," << p.y;

  struct Place {
    LogicalPosition position;
    json monitor;
  };
  // The main window's frame is 804 wide: the larger share decides, not the corner.
  const Place places[] = {
      {{10, 40}, left_json},     {{1200, 40}, left_json}, {{1700, 40}, right_json},
      {{-700, -500}, left_json}, {{5000, 40}, nullptr},   {{10, 2000}, nullptr},
  };
  // At x 1200 the frame spans 1198 to 2002, with 722 on left and 82 on right. At 1700 it spans
  // 1698 to 2502, with 222 on left and 582 on right, so right wins although the corner is on left.
  // At -700,-500 the corner is off every monitor, but a 102 by 102 piece still lies on left.
  for (const Place& place : places) {
    backend().move_window("main", place.position);
    EXPECT_EQ(call("window:current_monitor"), place.monitor) << place.position.x << "," << place.position.y;
  }
  // The battle window has not moved from 100,200, so the answer follows the label and not main's
  // last place.
  EXPECT_EQ(call("window:current_monitor", {{"label", battle}}), left_json);

  backend().set_monitors({left});
  EXPECT_EQ(call("window:primary_monitor"), nullptr) << "no monitor is marked primary";
  backend().set_monitors({});
  EXPECT_EQ(call("window:monitors"), json::array());
  EXPECT_EQ(call("window:current_monitor"), nullptr);
}

TEST_F(WindowGroupTest, TheInternalToggleFlipsTheMaximisedStateOfItsWindowOnly) {
  EXPECT_EQ(call("window:internal_toggle_maximize"), nullptr);
  EXPECT_EQ(call("window:is_maximized"), true);
  EXPECT_EQ(call("window:internal_toggle_maximize"), nullptr);
  EXPECT_EQ(call("window:is_maximized"), false);
  // The battle window starts maximized, so its first toggle clears the state, where main's first
  // one set it.
  EXPECT_EQ(call("window:internal_toggle_maximize", {{"label", battle}}), nullptr);
  EXPECT_EQ(call("window:is_maximized", {{"label", battle}}), false);
  EXPECT_EQ(backend().requests(), (std::vector<std::string>{"main toggle_maximized", "main toggle_maximized",
                                                            "kovel-battle-1 toggle_maximized"}));
}

TEST_F(WindowGroupTest, ListsTheWindowsAndReadsThePointer) {
  // The order is by label, not by opening: kovel-battle-1 was opened after main and still comes
  // first. The fixture does not create private-b; it comes with shell_.
  EXPECT_EQ(call("window:list"), json({battle, "main", "private-b"}));
  backend().set_cursor_position({12.5, -3});
  EXPECT_EQ(call("window:cursor_position"), json({{"x", 12.5}, {"y", -3}}));
  ASSERT_TRUE(backend().window_op(battle, WindowOp::close));
  // Listing needs no window of its own, so it still answers a caller that has closed. A read of
  // the calling window does need one, and is refused with the caller's label in the text.
  EXPECT_EQ(call("window:list", json::object(), std::string(battle)), json({"main", "private-b"}))
      << "a call from a window that has closed since";
  EXPECT_EQ(call("window:inner_size", json::object(), std::string(battle)),
            json({{"error", "window:inner_size: no window labelled kovel-battle-1"}}));
}

TEST_F(WindowGroupTest, WebviewsAreListedPlacedInTheirWindowAndInspected) {
  EXPECT_EQ(call("webview:list"), json::parse(R"([{"label": "kovel-battle-1", "window_label": "kovel-battle-1"},
                                                  {"label": "main", "window_label": "main"},
                                                  {"label": "private-b", "window_label": "private-b"}])"));
  // The position is relative to the window, so it is 0,0 although main stands at 10,40. The size
  // is the inner one, 800x600, without the frame.
  EXPECT_EQ(call("webview:position"), json({{"x", 0}, {"y", 0}}));
  EXPECT_EQ(call("webview:size"), json({{"width", 800}, {"height", 600}}));
  EXPECT_EQ(call("webview:size", {{"label", battle}}), json({{"width", 480}, {"height", 360}}));

  // The command answers null whether it opens or closes the tools, so the state has to be read
  // from the backend.
  EXPECT_EQ(call("webview:toggle_devtools"), nullptr);
  EXPECT_TRUE(backend().window("main")->devtools_open);
  EXPECT_FALSE(backend().window(battle)->devtools_open);
  EXPECT_EQ(call("webview:toggle_devtools"), nullptr);
  EXPECT_FALSE(backend().window("main")->devtools_open);
}

}  // namespace
}  // namespace kovel::shell::builtin
