// The tray group on a display (the test scripts run Xvfb and a session bus):
// tray icons found by id, the icon files they write and remove, and what
// they refuse. That a tray host sees them is for the end-to-end tests.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shell/builtin/resource_commands.h"
#include "shell/gtk/builtin/image_commands.h"
#include "shell/gtk/builtin/menu_commands.h"
#include "shell/gtk/builtin/tray_commands.h"
#include "shell/gtk/builtin/tray_icon_files.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/temporary_folder.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// 2×2 RGBA.
constexpr std::string_view quad_rgba = "/wAA/8hkMoAAAP8A/////w==";

class TrayCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { displayed_ = std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr); }

  void SetUp() override {
    if (!displayed_) GTEST_SKIP() << "needs a display; the test scripts run this under Xvfb";
    ASSERT_FALSE(folder_.empty());
  }

  json call(const std::string& command, json args) { return shell_.call(command, std::move(args)); }

  json image(int width, int height) {
    return call("image:from_rgba", {{"rgba", std::string(quad_rgba)}, {"width", width}, {"height", height}});
  }

  static std::vector<fs::path> icon_files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
  }

  static bool displayed_;
  const testing::TemporaryFolder temporary_{"kovel-tray-test-"};
  const fs::path folder_ = temporary_.path();
  testing::ShellCalls shell_{tray_builtin_commands(), menu_builtin_commands(), image_builtin_commands(),
                             resource_builtin_commands()};
};

bool TrayCommandsTest::displayed_ = false;

TEST(TrayIconFolder, IsUnderTheRuntimeFolderOrTheCacheAndNeverRelative) {
  struct Case {
    std::optional<std::string> runtime;
    std::string expected_parent;
  };
  const Case cases[] = {
      {"/run/user/7", "/run/user/7"},
      {"run/user/7", "/home/tray/.cache"},
      {"", "/home/tray/.cache"},
      {std::nullopt, "/home/tray/.cache"},
  };
  for (const Case& c : cases) {
    const testing::ScopedEnvironment environment(
        {{"XDG_RUNTIME_DIR", c.runtime}, {"XDG_CACHE_HOME", "/home/tray/.cache"}});
    EXPECT_EQ(fs::path(default_tray_icon_folder()).parent_path(), c.expected_parent) << c.runtime.value_or("unset");
  }
}

TEST_F(TrayCommandsTest, ATrayIconIsFoundByIdAndTakesItsIconFilesWithIt) {
  const json made = call("tray:new", {{"id", "unit-tray"},
                                      {"icon", image(2, 2)},
                                      {"title", "Title"},
                                      {"tooltip", "Tip"},
                                      {"temp_dir", folder_.string()}});
  ASSERT_TRUE(made.contains("rid")) << made;
  const json rid = made.at("rid");
  EXPECT_EQ(made.at("id"), "unit-tray");
  EXPECT_EQ(call("tray:get_by_id", {{"id", "unit-tray"}}), rid);
  EXPECT_EQ(call("tray:get_by_id", {{"id", "other"}}), nullptr);

  auto files = icon_files(folder_);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".png");
  GdkPixbuf* written = gdk_pixbuf_new_from_file(files[0].c_str(), nullptr);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(written), 2);
  g_object_unref(written);

  EXPECT_EQ(call("tray:set_icon", {{"rid", rid}, {"icon", image(4, 1)}}), nullptr);
  const auto replaced = icon_files(folder_);
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_NE(replaced[0], files[0]) << "a new picture has a new name, or the tray would keep the old one";

  const fs::path moved_to = folder_ / "moved";
  EXPECT_EQ(call("tray:set_temp_dir", {{"rid", rid}, {"path", moved_to.string()}}), nullptr);
  EXPECT_EQ(icon_files(moved_to).size(), 1u);
  EXPECT_EQ(fs::status(moved_to).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(call("tray:set_icon", {{"rid", rid}, {"icon", nullptr}}), nullptr);
  EXPECT_TRUE(icon_files(moved_to).empty());
  EXPECT_EQ(call("tray:set_icon_with_template", {{"rid", rid}, {"icon", image(2, 2)}, {"icon_as_template", true}}),
            nullptr);
  EXPECT_EQ(icon_files(moved_to).size(), 1u);

  EXPECT_EQ(call("tray:remove_by_id", {{"id", "unit-tray"}}), nullptr);
  EXPECT_EQ(call("tray:get_by_id", {{"id", "unit-tray"}}), nullptr);
  EXPECT_TRUE(icon_files(moved_to).empty()) << "the icon file goes with the tray icon";
  EXPECT_EQ(call("tray:set_title", {{"rid", rid}, {"title", "x"}}),
            json({{"error", "tray:set_title: no resource with id " + rid.dump()}}));
}

TEST_F(TrayCommandsTest, EverySetterAnswersNullAndIdsAreGivenWhenAbsent) {
  const json first = call("tray:new", json::object());
  const json second = call("tray:new", json::object());
  ASSERT_TRUE(first.contains("id") && second.contains("id")) << first << second;
  EXPECT_NE(first.at("id"), second.at("id"));
  EXPECT_EQ(call("tray:get_by_id", {{"id", second.at("id")}}), second.at("rid"));

  const json item = call("menu:new", {{"kind", "item"}, {"text", "Show"}}).at("rid");
  const json menu = call("menu:new", {{"kind", "menu"}, {"items", {item}}}).at("rid");
  const json rid = first.at("rid");
  const std::pair<std::string, json> setters[] = {
      {"tray:set_menu", {{"menu", menu}}},
      {"tray:set_menu", {{"menu", nullptr}}},
      {"tray:set_tooltip", {{"tooltip", "Tip"}}},
      {"tray:set_tooltip", {{"tooltip", nullptr}}},
      {"tray:set_title", {{"title", "Title"}}},
      {"tray:set_visible", {{"visible", false}}},
      {"tray:set_visible", {{"visible", true}}},
      {"tray:set_icon_as_template", {{"icon_as_template", true}}},
      {"tray:set_menu_on_left_click", {{"menu_on_left_click", false}}},
  };
  for (const auto& [command, args] : setters) {
    json with_rid = args;
    with_rid["rid"] = rid;
    EXPECT_EQ(call(command, with_rid), nullptr) << command << " " << with_rid;
  }
}

TEST_F(TrayCommandsTest, RefusesWhatATrayIconCannotTakeWithAClearText) {
  const json tray = call("tray:new", {{"id", "taken"}}).at("rid");
  const json item = call("menu:new", {{"kind", "item"}}).at("rid");
  const json menu = call("menu:new", {{"kind", "menu"}}).at("rid");
  const json picture = image(2, 2);
  std::ofstream(folder_ / "file") << "not a folder";
  const auto n = [](const json& rid) { return rid.dump(); };

  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  const Case cases[] = {
      {"tray:new", {{"id", "taken"}}, "tray:new: a tray icon with the id \"taken\" exists"},
      {"tray:new", {{"id", ""}}, "tray:new: a tray icon's id is not empty"},
      {"tray:new", {{"menu", item}}, "tray:new: item " + n(item) + " has no items"},
      {"tray:new", {{"menu", picture}}, "tray:new: resource " + n(picture) + " is of another kind"},
      {"tray:new", {{"icon", menu}}, "tray:new: resource " + n(menu) + " is of another kind"},
      {"tray:new", {{"temp_dir", "relative/folder"}}, "tray:new: `temp_dir` is not an absolute path"},
      {"tray:set_temp_dir",
       {{"rid", tray}, {"path", (folder_ / "file" / "below").string()}},
       "tray:set_temp_dir: cannot make the folder " + (folder_ / "file" / "below").string() + ": Not a directory"},
      {"tray:set_temp_dir",
       {{"rid", tray}, {"path", std::string("/tmp/a\0b", 8)}},
       "tray:set_temp_dir: `path` holds a NUL character"},
      {"tray:set_menu", {{"rid", menu}, {"menu", menu}}, "tray:set_menu: resource " + n(menu) + " is of another kind"},
      {"tray:set_icon", {{"rid", tray}, {"icon", 4000000000u}}, "tray:set_icon: no resource with id 4000000000"},
      {"tray:set_visible",
       {{"rid", tray}},
       "invalid args `visible` for command `tray:set_visible`: command tray:set_visible missing required key visible"},
      {"tray:remove_by_id", {{"id", "nope"}}, "tray:remove_by_id: no tray icon has the id \"nope\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(c.command, c.args), json({{"error", c.error}})) << c.command << " " << c.args;
  EXPECT_EQ(call("tray:get_by_id", {{"id", "taken"}}), tray) << "still there";
}

}  // namespace
}  // namespace kovel::shell::builtin
