// The window and webview groups in the real shell: what the main window's
// page reads against what the X server reports, the calls that admission
// refuses, a window outside the grants, and the drag region under the
// pointer.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <thread>

#include "e2e/command.h"
#include "e2e/shell_scenario.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The content area of a window on the screen, as xwininfo reports it.
struct ClientArea {
  // A field stays 0 when no line of the report carries its label.
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ClientArea&) const = default;
};

// The id is passed in hexadecimal, so 4194307 goes out as 0x400003. An error comes back when the
// command itself fails.
Result<ClientArea> client_area(unsigned long id) {
  auto printed = run_command({"xwininfo", "-id", fmt::format("{:#x}", id)});
  if (!printed) return error(printed.error());
  ClientArea area;
  const std::pair<std::string_view, int*> fields[] = {{"Absolute upper-left X:", &area.x},
                                                      {"Absolute upper-left Y:", &area.y},
                                                      {"Width:", &area.width},
                                                      {"Height:", &area.height}};
  std::istringstream lines(*printed);
  for (std::string line; std::getline(lines, line);) {
    // xwininfo indents its lines, while the labels are compared from the start of the line.
    line.erase(0, line.find_first_not_of(' '));
    // For "Width: 1280" the text behind the label is " 1280"; std::stoi skips the space and would
    // keep a minus sign, which a position can have.
    for (const auto& [label, value] : fields)
      if (line.starts_with(label)) *value = std::stoi(line.substr(label.size()));
  }
  return area;
}

// GoogleTest finds this through the argument's namespace and prints a mismatch as 1280x800+0+25
// instead of as raw bytes.
void PrintTo(const ClientArea& area, std::ostream* out) {
  *out << area.width << "x" << area.height << "+" << area.x << "+" << area.y;
}

// Takes its arguments by value, since the program's name is put in front of them. What the command
// prints is dropped; its failure is passed on.
Result<void> xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  auto done = run_command(arguments);
  if (!done) return error(done.error());
  return {};
}

// A state that could not be read counts as not maximised.
bool maximized(unsigned long id) {
  const auto state = is_maximized(id);
  return state && *state;
}

// Percent-encodes each byte outside the unreserved characters of a URL, so that a whole JSON text
// fits into one query value: ["a"] becomes %5B%22a%22%5D.
std::string query_value(const std::string& text) {
  std::string out;
  // Unsigned, because std::isalnum is undefined for negative values and a negative char would not
  // format as two hex digits.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

// What a page gets for a command that admission turned down, in the same {"error": ...} form as a
// command's own failure.
json refused(std::string_view command) { return {{"error", fmt::format("Command {} not allowed by ACL", command)}}; }

class WindowGroupScenario : public ShellScenarioFixture {};

// The page's result has one key for each call it made, and under it the outcome as {"ok": value}
// or {"error": text}. The test holds these against xwininfo's numbers, which do not pass through
// the shell.
TEST_F(WindowGroupScenario, TheMainWindowsReadsAgreeWithWhatTheDesktopShows) {
  // Before the shell starts, so that nothing moves it afterwards.
  ASSERT_TRUE(xdotool({"mousemove", "123", "456"}));
  // A fatal assertion returns only from the function it stands in; the wrapper is what ends the
  // test as well when launch fails.
  ASSERT_NO_FATAL_FAILURE(launch("window-group-reads.html"));
  const auto main = wait_for_main_window();
  ASSERT_TRUE(main) << "no lone maximised main window";
  const auto reads = result("window-group-reads");
  ASSERT_TRUE(reads);
  SCOPED_TRACE(reads->dump());
  const auto area = client_area(main->id);
  ASSERT_TRUE(area) << area.error();

  // The webview fills the window's content area, so the inner size, the webview's size and the
  // page's viewport must be one and the same pair.
  const json inner_size = {{"width", area->width}, {"height", area->height}};
  EXPECT_EQ(reads->at("window.innerSize"), json({{"ok", inner_size}}));
  EXPECT_EQ(reads->at("window.innerPosition"), json({{"ok", {{"x", area->x}, {"y", area->y}}}}));
  EXPECT_EQ(reads->at("webview.size"), json({{"ok", inner_size}}));
  EXPECT_EQ(reads->at("viewport"), inner_size);
  EXPECT_EQ(reads->at("webview.position"), json({{"ok", {{"x", 0}, {"y", 0}}}}));
  const json& outer_position = reads->at("window.outerPosition").at("ok");
  const json& outer_size = reads->at("window.outerSize").at("ok");
  // A frame may have no width at the sides, so these comparisons allow equality. The height alone
  // must be strictly larger, for the title bar.
  EXPECT_LE(outer_position.at("x").get<double>(), area->x);
  EXPECT_LE(outer_position.at("y").get<double>(), area->y) << "the frame is around the content";
  EXPECT_GE(outer_size.at("width").get<double>(), area->width);
  EXPECT_GT(outer_size.at("height").get<double>(), area->height) << "a title bar";

  for (const char* flag : {"window.isMaximized", "window.isVisible", "window.isDecorated", "window.isResizable"})
    EXPECT_EQ(reads->at(flag), json({{"ok", true}})) << flag;
  EXPECT_EQ(reads->at("window.isAlwaysOnTop"), json({{"ok", false}}));
  // At a scale of 1 the page's viewport and the X server's pixels can be compared as equal
  // numbers.
  EXPECT_EQ(reads->at("window.scaleFactor"), json({{"ok", 1}}));
  EXPECT_EQ(reads->at("window.title"), json({{"ok", main->title}}));
  EXPECT_EQ(main->title, display_name);
  const json theme = reads->at("window.theme").at("ok");
  EXPECT_TRUE(theme == "light" || theme == "dark") << theme;
  // The place the pointer was put before the launch.
  EXPECT_EQ(reads->at("window.cursorPosition"), json({{"ok", {{"x", 123}, {"y", 456}}}}));
  EXPECT_EQ(reads->at("window.activityName"), json({{"ok", nullptr}}));
  // A call made with arguments has them in its key, which keeps it apart from the plain
  // window.innerSize above.
  EXPECT_EQ(reads->at(R"(window.innerSize {"label":"nowhere"})"),
            json({{"error", "window:inner_size: no window labelled nowhere"}}));

  const json& labels = reads->at("window.list").at("ok");
  // The lists may hold more than the main window; its entry just has to be among them.
  EXPECT_NE(std::find(labels.begin(), labels.end(), "main"), labels.end());
  const json& webviews = reads->at("webview.list").at("ok");
  EXPECT_NE(std::find(webviews.begin(), webviews.end(), json({{"label", "main"}, {"window_label", "main"}})),
            webviews.end());

  // The X screen of the private desktop, one monitor with no panels on it.
  json monitors = reads->at("window.monitors").at("ok");
  ASSERT_EQ(monitors.size(), 1u);
  // Copied before the name is erased from monitors[0] below: the copy keeps the name and is what
  // the primary, current and at-point answers must equal.
  const json screen = monitors[0];
  EXPECT_TRUE(screen.at("name").is_string()) << "X names its outputs";
  monitors[0].erase("name");
  const json whole_screen = {{"position", {{"x", 0}, {"y", 0}}},
                             {"size", {{"width", screen_width}, {"height", screen_height}}}};
  EXPECT_EQ(monitors[0], json({{"position", whole_screen["position"]},
                               {"size", whole_screen["size"]},
                               {"scale_factor", 1},
                               {"work_area", whole_screen}}));
  EXPECT_EQ(reads->at("window.primaryMonitor"), json({{"ok", screen}}));
  EXPECT_EQ(reads->at("window.currentMonitor"), json({{"ok", screen}}));
  EXPECT_EQ(reads->at(R"(window.monitorAtPoint {"x":5,"y":5})"), json({{"ok", screen}}));
  // A point on no monitor answers null, not an error.
  EXPECT_EQ(reads->at(R"(window.monitorAtPoint {"x":5000,"y":5})"), json({{"ok", nullptr}}));
}

// Each row is a command and its arguments. The list travels to the page in its address, and the
// page's result holds the answers by command name, together with its own readings of the window
// before and after the calls.
TEST_F(WindowGroupScenario, RefusedCallsRejectWithTheAdmissionTextAndChangeNothing) {
  const json calls = json::parse(R"([
    ["window:set_title", {"title": "changed"}],
    ["window:set_size", {"size": {"width": 300, "height": 200}}],
    ["window:set_position", {"position": {"x": 50, "y": 60}}],
    ["window:close", {}],
    ["window:show", {}],
    ["window:hide", {}],
    ["window:center", {}],
    ["window:maximize", {}],
    ["window:unmaximize", {}],
    ["window:minimize", {}],
    ["window:toggle_maximize", {}],
    ["window:start_dragging", {}],
    ["window:create", {"label": "private-new", "url": "https://web.kovel.test/blank.html"}],
    ["webview:create", {"label": "private-view", "url": "https://web.kovel.test/blank.html"}],
    ["webview:create_window", {"label": "private-view-window"}],
    ["webview:close", {}],
    ["webview:hide", {}],
    ["webview:show", {}],
    ["webview:set_position", {"position": {"x": 50, "y": 60}}],
    ["webview:set_size", {"size": {"width": 300, "height": 200}}],
    ["webview:set_focus", {}],
    ["webview:set_zoom", {"value": 2}],
    ["webview:set_background_color", {"color": [255, 0, 0, 255]}],
    ["webview:set_auto_resize", {"value": true}],
    ["webview:move_to_window", {"window": "private-new"}],
    ["webview:print", {}],
    ["webview:clear_browsing_data", {}]
  ])");
  ASSERT_NO_FATAL_FAILURE(launch("window-group-refusals.html?calls=" + query_value(calls.dump())));
  const auto main = wait_for_main_window();
  ASSERT_TRUE(main) << "no lone maximised main window";
  const auto before = client_area(main->id);
  ASSERT_TRUE(before) << before.error();

  const auto found = result("window-group-refusals");
  ASSERT_TRUE(found);
  SCOPED_TRACE(found->dump());
  for (const json& call : calls) {
    const std::string command = call[0];
    // The answers are keyed by command name alone, so a second row for the same command would
    // share one answer with the first.
    EXPECT_EQ(found->at("answers").at(command), refused(command)) << command;
  }
  EXPECT_EQ(found->at("after"), found->at("before")) << "as the page reads its window";
  // Without this, reads that failed in the same way both times would also make before and after
  // equal.
  EXPECT_EQ(found->at("before").at("isMaximized"), json({{"ok", true}}));

  EXPECT_EQ(client_area(main->id).value(), *before) << "as the X server shows it";
  EXPECT_TRUE(maximized(main->id));
  const auto windows = list_windows();
  ASSERT_TRUE(windows) << windows.error();
  ASSERT_EQ(windows->size(), 1u) << "no window was made";
  EXPECT_EQ(windows->front().title, display_name);
  // Waits 100 ms for an exit that must not come; window:close was among the calls.
  EXPECT_FALSE(shell_->wait_for_exit(100ms)) << "the shell keeps running";
}

TEST_F(WindowGroupScenario, APanelWindowOutsideTheGrantsIsRefusedTheReadsLikeAnOwnCommand) {
  ASSERT_NO_FATAL_FAILURE(launch("window-group-opener.html"));
  EXPECT_EQ(result("window-group-opener"), json({{"ok", nullptr}}));
  const auto game = result("window-group-game");
  ASSERT_TRUE(game);
  // The refusal has the same text for the window and webview reads, for the toggle and for
  // kovel_window_ctl, so the page cannot tell them apart by it.
  EXPECT_EQ(*game, json({{"inner_size", refused("window:inner_size")},
                         {"main_title", refused("window:title")},
                         {"list", refused("webview:list")},
                         {"toggle", refused("window:internal_toggle_maximize")},
                         {"window_ctl", refused("kovel_window_ctl")}}));
}

TEST_F(WindowGroupScenario, ADoublePressOnADragRegionTogglesMaximisedAndASinglePressMovesNothing) {
  ASSERT_NO_FATAL_FAILURE(launch("drag-region.html"));
  const auto main = wait_for_main_window();
  ASSERT_TRUE(main) << "no lone maximised main window";
  const auto points = result("drag-region");
  ASSERT_TRUE(points);
  // Presses at a place in the page, wherever the window is now.
  const auto press = [&](const json& point, int times) {
    // Measured at each press, because a double press in between may have moved and resized the
    // window.
    const auto area = client_area(main->id);
    ASSERT_TRUE(area) << area.error();
    const int x = area->x + point.at("x").get<int>();
    const int y = area->y + point.at("y").get<int>();
    // --sync has xdotool wait until the pointer has moved, so that the click does not land at the
    // old place.
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(xdotool({"click", "--repeat", std::to_string(times), "--delay", "120", "1"}));
  };
  const json& region = points->at("region");

  const auto before = client_area(main->id);
  ASSERT_TRUE(before) << before.error();
  ASSERT_NO_FATAL_FAILURE(press(region, 1));
  ASSERT_NO_FATAL_FAILURE(press(points->at("button"), 2));
  // Nothing is expected to happen, so there is no change to poll for; the pause gives an unwanted
  // move the time to show.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(client_area(main->id).value(), *before) << "the window did not move";
  EXPECT_TRUE(maximized(main->id)) << "a button in the region is no part of it";

  ASSERT_NO_FATAL_FAILURE(press(region, 2));
  // The window manager acts on its own time, hence the polling. The maximised state and the
  // geometry are separate reads and may change one after the other, so each is waited for.
  EXPECT_TRUE(poll_until([&] { return !maximized(main->id); }, 5s)) << "still maximised";
  EXPECT_TRUE(poll_until([&] { return client_area(main->id).value() != *before; }, 5s));

  // Past the double-press time, or the next press would count as a third.
  std::this_thread::sleep_for(1s);
  ASSERT_NO_FATAL_FAILURE(press(region, 2));
  EXPECT_TRUE(poll_until([&] { return maximized(main->id); }, 5s)) << "not maximised again";
}

// Both toggles answer null when they succeed. Whether the view shrank and was restored is the
// page's own observation, which the test takes from the one combined result.
TEST_F(WindowGroupScenario, TheDeveloperToolsToggleOpensTheWebInspectorAndClosesIt) {
  ASSERT_NO_FATAL_FAILURE(launch("devtools.html"));
  EXPECT_EQ(result("devtools"),
            json({{"opened", {{"ok", nullptr}}}, {"shrank", true}, {"closed", {{"ok", nullptr}}}, {"restored", true}}));
}

}  // namespace
}  // namespace kovel::e2e
