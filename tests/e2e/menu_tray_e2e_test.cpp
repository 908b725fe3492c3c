// The menu and tray groups in the real shell: a menu built and read back
// from the main window's page, 10,000 items made and released, the menu as
// the window's menu bar answering its accelerator, a popup picked from the
// keyboard; and a tray icon that
// registers with a StatusNotifier watcher of the test's own on the session
// bus, showing the title, tooltip, icon and menu the page gave it, whose
// menu picks reach the page.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/command.h"
#include "e2e/shell_scenario.h"
#include "e2e/status_notifier_watcher.h"

namespace kovel::e2e {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class MenuTrayScenario : public ShellScenarioFixture {};

TEST_F(MenuTrayScenario, AMenuIsBuiltReadBackAndPickedFromTheMenuBarAndAPopup) {
  ASSERT_NO_FATAL_FAILURE(launch("menu.html"));

  const auto found = result("menu");
  ASSERT_TRUE(found);
  SCOPED_TRACE(found->dump());
  const json& items = found->at("items").at("ok");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].at("id"), "open");
  EXPECT_EQ(items[1].at("kind"), "check");
  EXPECT_EQ(items[2].at("text"), "More");
  EXPECT_EQ(found->at("text"), json({{"ok", "Open"}}));
  EXPECT_EQ(found->at("checked"), json::parse(R"([{"ok": true}, {"ok": false}])"));
  EXPECT_EQ(found->at("inner").at("ok").at("text"), "Inner");
  const json& refused = found->at("refused");
  EXPECT_TRUE(refused[0].at("error").get<std::string>().ends_with("which holds 3 items")) << refused[0];
  EXPECT_EQ(refused[1].at("error"),
            "invalid args `position` for command `menu:remove_at`: expected an integer "
            "from 0 to 4294967295, found -1");
  EXPECT_TRUE(refused[2].at("error").get<std::string>().ends_with("has no check mark")) << refused[2];

  const json& big = found->at("big");
  EXPECT_EQ(big.at("made"), 10000);
  EXPECT_EQ(big.at("listed"), 10000);
  EXPECT_EQ(big.at("last"), "Item 9999");
  EXPECT_EQ(big.at("closed"), 10001) << "the menu and every item released";
  EXPECT_TRUE(big.at("again").at("error").get<std::string>().starts_with("menu:items: no resource with id"));

  const auto bar = result("menu-bar");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->at("answer"), json({{"ok", nullptr}}));
  EXPECT_LT(bar->at("after").get<int>(), bar->at("before").get<int>()) << "the bar takes its room above the page";

  const auto main = wait_for_main_window();
  ASSERT_TRUE(main);
  ASSERT_TRUE(run_command({"xdotool", "windowactivate", "--sync", fmt::format("{}", main->id)}));
  ASSERT_TRUE(run_command({"xdotool", "key", "--clearmodifiers", "ctrl+shift+k"}));
  EXPECT_EQ(result("menu-event-open"), json({{"id", "open"}}));

  // The popup takes the keyboard: the first item, picked.
  EXPECT_EQ(result("popup"), json({{"ok", nullptr}}));
  ASSERT_TRUE(run_command({"xdotool", "key", "--delay", "100", "Down", "Return"}));
  EXPECT_EQ(result("menu-event-popped"), json({{"id", "popped"}}));
  EXPECT_FALSE(shell_->wait_for_exit(100ms)) << "the shell keeps running";
}

TEST_F(MenuTrayScenario, ATrayIconRegistersWithTheWatcherAndItsMenuReachesThePage) {
  auto started = StatusNotifierWatcher::start();
  ASSERT_TRUE(started) << started.error();
  auto& watcher = **started;
  ASSERT_NO_FATAL_FAILURE(launch("tray.html"));

  const auto made = result("tray");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->at("created").at("ok").at("id"), "e2e-tray");
  EXPECT_EQ(made->at("found").at("ok"), made->at("created").at("ok").at("rid"));

  const auto item = watcher.wait_for_item(20s);
  ASSERT_TRUE(item) << "no item registered";
  const auto property = [&](const char* name) { return watcher.text_property(*item, name).value(); };
  EXPECT_EQ(property("Id"), "e2e-tray");
  EXPECT_EQ(property("Title"), "Tray title");
  EXPECT_EQ(property("IconAccessibleDesc"), "Two items");
  EXPECT_EQ(property("Status"), "Active");
  const std::filesystem::path icon = property("IconThemePath") + "/" + property("IconName") + ".png";
  EXPECT_TRUE(std::filesystem::is_regular_file(icon)) << icon;

  // The exported menu follows the GTK one a moment later.
  std::vector<ExportedMenuEntry> entries;
  EXPECT_TRUE(poll_until(
      [&] {
        auto read = watcher.menu_entries(*item);
        if (read) entries = std::move(*read);
        return entries.size() == 2;
      },
      10s));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, "Change");
  EXPECT_EQ(entries[1].label, "Remove");

  ASSERT_TRUE(watcher.click(*item, entries[0].id));
  EXPECT_EQ(result("tray-changed"), json::parse(R"([{"ok": null}, {"ok": null}, {"ok": null}])"));
  EXPECT_EQ(property("Title"), "Second title");
  EXPECT_EQ(property("IconAccessibleDesc"), "Changed");
  EXPECT_EQ(property("Status"), "Passive");

  ASSERT_TRUE(watcher.click(*item, entries[1].id));
  const auto removed = result("tray-removed");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->at(0), json({{"ok", nullptr}}));
  EXPECT_EQ(removed->at(1), json({{"ok", nullptr}}));
  EXPECT_TRUE(removed->at(2).at("error").get<std::string>().starts_with("tray:set_title: no resource with id"));
  EXPECT_TRUE(poll_until([&] { return !watcher.text_property(*item, "Id"); }, 5s)) << "the item left the bus";
  EXPECT_FALSE(std::filesystem::exists(icon)) << "its icon file went with it";
  EXPECT_FALSE(shell_->wait_for_exit(100ms)) << "the shell keeps running";
}

}  // namespace
}  // namespace kovel::e2e
