// The menu group: what pages build and read back, the order of items, the
// refusals, and a menu of 10,000 items, without a display; on a display
// (the test scripts run Xvfb), the GTK widgets made of a menu following it,
// and a picked item telling the pages.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>

#include "shell/builtin/resource_commands.h"
#include "shell/gtk/builtin/image_commands.h"
#include "shell/gtk/builtin/menu_commands.h"
#include "shell/gtk/builtin/menu_node.h"
#include "support/shell_calls.h"
#include "util/base64.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

// Calls the menu commands as a page would, with the image and resource groups beside them for
// icons and for releasing nodes.
class MenuCommandsTest : public ::testing::Test {
 protected:
  json call(const std::string& command, json args) { return shell_.call(command, std::move(args)); }

  // The rid of a new node.
  json make(json fields) {
    const json made = call("menu:new", std::move(fields));
    // Does not stop the test: a failed creation is printed here and the caller goes on with a null
    // rid.
    EXPECT_TRUE(made.contains("rid")) << made;
    return made.value("rid", json());
  }

  // Lists the direct children in their order; items inside a submenu are not included.
  std::vector<std::string> item_ids(const json& menu) {
    std::vector<std::string> ids;
    for (const json& item : call("menu:items", {{"rid", menu}})) ids.push_back(item.at("id"));
    return ids;
  }

  std::size_t held() { return (*shell_.resources()->lock(""))->size(); }

  testing::ShellCalls shell_{menu_builtin_commands(), image_builtin_commands(), resource_builtin_commands()};
};

TEST_F(MenuCommandsTest, AMenuBuiltOfItemsReadsBackAsBuilt) {
  const json open = make({{"kind", "item"}, {"text", "Open"}, {"id", "open"}, {"accelerator", "CmdOrCtrl+O"}});
  const json wrap = make({{"kind", "check"}, {"text", "Wrap"}, {"id", "wrap"}, {"checked", true}});
  const json line = make({{"kind", "separator"}, {"id", "line"}});
  const json inner = make({{"kind", "item"}, {"text", "Inner"}, {"id", "inner"}, {"enabled", false}});
  const json more = make({{"kind", "submenu"}, {"text", "More"}, {"id", "more"}, {"items", {inner}}});
  // Uses call() rather than make(), because the next line looks at the `id` of the answer as well
  // as the `rid`.
  const json menu = call("menu:new", {{"kind", "menu"}, {"items", {open, wrap, line, more}}});
  EXPECT_EQ(menu.at("id"), std::to_string(menu.at("rid").get<int>())) << "a node without an id takes its rid";

  const json rid = menu.at("rid");
  // The doubled braces are fmt's way of writing a literal one. The separator reads back with an
  // empty text, so all four kinds have the same keys.
  const json expected = json::parse(fmt::format(R"([
    {{"rid": {}, "id": "open", "kind": "item", "text": "Open"}},
    {{"rid": {}, "id": "wrap", "kind": "check", "text": "Wrap"}},
    {{"rid": {}, "id": "line", "kind": "separator", "text": ""}},
    {{"rid": {}, "id": "more", "kind": "submenu", "text": "More"}}])",
                                                open.dump(), wrap.dump(), line.dump(), more.dump()));
  EXPECT_EQ(call("menu:items", {{"rid", rid}}), expected);
  EXPECT_EQ(call("menu:get", {{"rid", rid}, {"id", "inner"}}),
            json({{"rid", inner}, {"id", "inner"}, {"kind", "item"}, {"text", "Inner"}}))
      << "found at any depth";
  // An id that is not found is an answer of null, not an error.
  EXPECT_EQ(call("menu:get", {{"rid", rid}, {"id", "none"}}), nullptr);

  EXPECT_EQ(call("menu:text", {{"rid", open}}), "Open");
  EXPECT_EQ(call("menu:is_enabled", {{"rid", inner}}), false);
  EXPECT_EQ(call("menu:is_checked", {{"rid", wrap}}), true);
  // Each setter answers null, so its effect is shown by the reads further down.
  EXPECT_EQ(call("menu:set_text", {{"rid", open}, {"text", "Open…"}}), nullptr);
  EXPECT_EQ(call("menu:set_enabled", {{"rid", inner}, {"enabled", true}}), nullptr);
  EXPECT_EQ(call("menu:set_checked", {{"rid", wrap}, {"checked", false}}), nullptr);
  // Null is accepted in place of an accelerator text.
  EXPECT_EQ(call("menu:set_accelerator", {{"rid", open}, {"accelerator", nullptr}}), nullptr);
  EXPECT_EQ(call("menu:text", {{"rid", open}}), "Open…");
  EXPECT_EQ(call("menu:is_enabled", {{"rid", inner}}), true);
  EXPECT_EQ(call("menu:is_checked", {{"rid", wrap}}), false);
}

TEST_F(MenuCommandsTest, ItemsGoWhereTheyAreInsertedAndLeaveFromWhereTheyStand) {
  // Items made without a text; here only the ids tell them apart.
  const auto item = [&](const char* id) { return make({{"kind", "item"}, {"id", id}}); };
  const json a = item("a"), b = item("b"), c = item("c"), d = item("d");
  const json menu = make({{"kind", "menu"}});
  struct Step {
    std::string command;
    json args;
    std::vector<std::string> ids;
  };
  // The steps build on one another, so their order matters. Inserting d twice shows that an item
  // may stand at two places, and removing it takes out one of them: c d d a b becomes c d a b. A
  // position equal to the number of items is allowed for inserting, as with 5 of 5 and 2 of 2, and
  // means the end.
  const Step steps[] = {
      {"menu:append", {{"items", {a, b}}}, {"a", "b"}},
      {"menu:prepend", {{"items", {c}}}, {"c", "a", "b"}},
      {"menu:insert", {{"items", {d, d}}, {"position", 1}}, {"c", "d", "d", "a", "b"}},
      {"menu:insert", {{"items", json::array()}, {"position", 5}}, {"c", "d", "d", "a", "b"}},
      {"menu:remove", {{"item", d}}, {"c", "d", "a", "b"}},
      {"menu:remove_at", {{"position", 3}}, {"c", "d", "a"}},
      {"menu:remove_at", {{"position", 0}}, {"d", "a"}},
      {"menu:insert", {{"items", {b}}, {"position", 2}}, {"d", "a", "b"}},
  };
  for (const Step& step : steps) {
    json args = step.args;
    // The menu's rid is added to a copy, as the table itself is constant.
    args["rid"] = menu;
    EXPECT_EQ(call(step.command, args), nullptr) << step.command << " " << args;
    EXPECT_EQ(item_ids(menu), step.ids) << step.command << " " << args;
  }
}

TEST_F(MenuCommandsTest, RefusesWhatAMenuCannotDoWithAClearText) {
  const json item = make({{"kind", "item"}, {"id", "i"}});
  const json check = make({{"kind", "check"}});
  const json line = make({{"kind", "separator"}});
  const json inner = make({{"kind", "submenu"}});
  // `inner` stands in `outer`, and `outer` in `menu`; this nesting is what the refusals about a
  // submenu inside itself are tried on.
  const json outer = make({{"kind", "submenu"}, {"items", {inner}}});
  // Two direct items, which is the count the messages about positions give.
  const json menu = make({{"kind", "menu"}, {"items", {item, outer}}});
  const json other = make({{"kind", "menu"}});
  const json image = call("image:from_rgba", {{"rgba", "AAAAAA=="}, {"width", 1}, {"height", 1}});
  // Made and released at once: an id that was valid before, unlike one that never existed.
  const json gone = make({{"kind", "item"}});
  ASSERT_EQ(call("resource:close", {{"rid", gone}}), nullptr);
  // Writes a rid the way the messages do.
  const auto n = [](const json& rid) { return rid.dump(); };

  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  // Putting `outer` into `inner` would close a circle over two levels, so the check has to look
  // below the direct items. In a list of items, 99999999999 counts as an unknown id, while a lone
  // `rid` is limited to 32 bits by its reader. Inserting at 3 fails because 2 is the end; removing
  // at 2 fails because 1 is the last item. "Ctrl+" names no part after its plus, so the whole text
  // is reported as the key.
  const Case cases[] = {
      {"menu:new",
       {{"kind", "button"}},
       "menu:new: unknown kind \"button\"; a kind is menu, submenu, item, check, icon or separator"},
      {"menu:new", {{"kind", "item"}, {"items", {item}}}, "menu:new: only a menu or a submenu holds items"},
      {"menu:new",
       {{"kind", "item"}, {"accelerator", "Hyper+K"}},
       "menu:new: \"Hyper+K\" is not a keyboard accelerator: \"Hyper\" is not a modifier"},
      {"menu:new", {{"kind", "icon"}, {"icon", item}}, "menu:new: resource " + n(item) + " is of another kind"},
      {"menu:append",
       {{"rid", menu}, {"items", {other}}},
       "menu:append: menu " + n(other) + " cannot stand inside another menu; a submenu can"},
      {"menu:append",
       {{"rid", inner}, {"items", {outer}}},
       "menu:append: submenu " + n(outer) + " cannot stand inside itself"},
      {"menu:append",
       {{"rid", outer}, {"items", {outer}}},
       "menu:append: submenu " + n(outer) + " cannot stand inside itself"},
      {"menu:append", {{"rid", item}, {"items", {check}}}, "menu:append: item " + n(item) + " has no items"},
      {"menu:append",
       {{"rid", menu}, {"items", {check, "7"}}},
       "invalid args `items` for command `menu:append`: expected a resource id at index 1"},
      {"menu:append",
       {{"rid", menu}, {"items", {check, -1}}},
       "invalid args `items` for command `menu:append`: expected a resource id at index 1"},
      {"menu:append",
       {{"rid", menu}, {"items", check}},
       "invalid args `items` for command `menu:append`: expected an array of resource ids"},
      {"menu:append", {{"rid", menu}, {"items", {image}}}, "menu:append: resource " + n(image) + " is of another kind"},
      {"menu:append",
       {{"rid", image}, {"items", {check}}},
       "menu:append: resource " + n(image) + " is of another kind"},
      {"menu:append", {{"rid", menu}, {"items", {gone}}}, "menu:append: no resource with id " + n(gone)},
      {"menu:append", {{"rid", menu}, {"items", {99999999999}}}, "menu:append: no resource with id 99999999999"},
      {"menu:insert",
       {{"rid", menu}, {"items", {check}}, {"position", 3}},
       "menu:insert: position 3 is past the end of menu " + n(menu) + ", which holds 2 items"},
      {"menu:insert",
       {{"rid", menu}, {"items", {check}}, {"position", -1}},
       "invalid args `position` for command `menu:insert`: expected an integer from 0 to 4294967295, found -1"},
      {"menu:remove_at",
       {{"rid", menu}, {"position", 2}},
       "menu:remove_at: position 2 is past the end of menu " + n(menu) + ", which holds 2 items"},
      {"menu:remove",
       {{"rid", menu}, {"item", check}},
       "menu:remove: check " + n(check) + " is not in menu " + n(menu)},
      {"menu:items", {{"rid", item}}, "menu:items: item " + n(item) + " has no items"},
      {"menu:text", {{"rid", line}}, "menu:text: separator " + n(line) + " has no text"},
      {"menu:set_text", {{"rid", menu}, {"text", "x"}}, "menu:set_text: menu " + n(menu) + " has no text"},
      {"menu:set_text",
       {{"rid", item}, {"text", 5}},
       "invalid args `text` for command `menu:set_text`: expected a string, found a number"},
      {"menu:is_enabled", {{"rid", menu}}, "menu:is_enabled: menu " + n(menu) + " has no enabled state"},
      {"menu:is_checked", {{"rid", item}}, "menu:is_checked: item " + n(item) + " has no check mark"},
      {"menu:set_checked",
       {{"rid", item}, {"checked", true}},
       "menu:set_checked: item " + n(item) + " has no check mark"},
      {"menu:set_icon", {{"rid", check}, {"icon", image}}, "menu:set_icon: check " + n(check) + " has no icon"},
      {"menu:set_accelerator",
       {{"rid", outer}, {"accelerator", "Ctrl+K"}},
       "menu:set_accelerator: submenu " + n(outer) + " has no accelerator"},
      {"menu:set_accelerator",
       {{"rid", item}, {"accelerator", "Ctrl+"}},
       "menu:set_accelerator: \"Ctrl+\" is not a keyboard accelerator: \"Ctrl+\" is not a key"},
      {"menu:text", {{"rid", gone}}, "menu:text: no resource with id " + n(gone)},
      {"menu:text",
       {{"rid", "1"}},
       "invalid args `rid` for command `menu:text`: expected an integer from 0 to "
       "4294967295, found a string"},
      {"menu:popup",
       {{"rid", menu}, {"at", 5}},
       "invalid args `at` for command `menu:popup`: expected an object {x, y}"},
      {"menu:popup",
       {{"rid", menu}, {"at", {{"x", 5}}}},
       "invalid args `y` for command `menu:popup`: command menu:popup missing required key y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(c.command, c.args), json({{"error", c.error}})) << c.command << " " << c.args;
  // Some refused lists began with a valid item, so this also shows that a list is taken whole or
  // not at all. `outer` was made without an id, hence its rid as text.
  EXPECT_EQ(item_ids(menu), std::vector<std::string>({"i", std::to_string(outer.get<int>())})) << "nothing changed";
}

TEST_F(MenuCommandsTest, TheApplicationsOwnMenusOfOtherSystemsAnswerNullAndChangeNothing) {
  const json menu = make({{"kind", "menu"}});
  EXPECT_EQ(call("menu:set_as_app_windows_menu", {{"rid", menu}}), nullptr);
  EXPECT_EQ(call("menu:set_as_app_help_menu", {{"rid", menu}}), nullptr);
  // The backend records what is asked of it, so an empty list means that the calls did not reach
  // the window system.
  EXPECT_TRUE(shell_.backend().requests().empty());
}

TEST_F(MenuCommandsTest, TheDefaultMenuHoldsAFileSubmenuWithQuit) {
  const json menu = call("menu:create_default", json::object());
  const json file = call("menu:items", {{"rid", menu.at("rid")}});
  // ASSERT, because the next lines index the first item.
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0].at("kind"), "submenu");
  EXPECT_EQ(file[0].at("text"), "File");
  const json quit = call("menu:get", {{"rid", menu.at("rid")}, {"id", "quit"}});
  EXPECT_EQ(quit.at("text"), "Quit");
  // The submenu holds Quit and nothing else, and both commands describe the same item in the same
  // form.
  EXPECT_EQ(call("menu:items", {{"rid", file[0].at("rid")}}), json::array({quit}));
}

TEST_F(MenuCommandsTest, AMenuOfTenThousandItemsIsMadeReadAndReleasedWhole) {
  // Compared with the count at the end, so the test does not depend on the table being empty at
  // its start.
  const std::size_t before = held();
  json items = json::array();
  for (int i = 0; i < 10'000; ++i) items.push_back(make({{"kind", "item"}, {"text", fmt::format("Item {}", i)}}));
  const json menu = make({{"kind", "menu"}, {"items", items}});
  const json listed = call("menu:items", {{"rid", menu}});
  ASSERT_EQ(listed.size(), 10'000u);
  EXPECT_EQ(listed.back().at("text"), "Item 9999");

  // A weak pointer watches the first item without keeping it alive.
  std::weak_ptr<MenuNode> watched = (*shell_.resources()->lock(""))->get<MenuNode>(items[0]).value();
  EXPECT_EQ(call("resource:close", {{"rid", menu}}), nullptr);
  // Closing the menu drops the menu's hold on its items, but each item still has an entry of its
  // own in the table.
  EXPECT_FALSE(watched.expired()) << "its rid still holds the item";
  for (const json& item : items) ASSERT_EQ(call("resource:close", {{"rid", item}}), nullptr);
  // With the menu and the item's own entry both gone, nothing may keep the node.
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(held(), before);
}

// GTK's widgets, on a display.
class MenuWidgetsTest : public MenuCommandsTest {
 protected:
  // Runs once for the whole suite. gtk_init_check reports a failure where gtk_init would end the
  // program, and it is not tried at all without DISPLAY.
  static void SetUpTestSuite() { displayed_ = std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr); }

  void SetUp() override {
    // Skipping in SetUp keeps the test body from running. TearDown still runs, with nothing in
    // `shown_` to clean up.
    if (!displayed_) GTEST_SKIP() << "needs a display; the test scripts run this under Xvfb";
  }

  void TearDown() override {
    for (GtkWidget* shown : shown_) {
      // Destroying takes the widget apart; the reference taken in show() keeps the pointer valid
      // until the unref. This happens before the fixture's members go, so the shell is still there
      // while the widgets are dismantled.
      gtk_widget_destroy(shown);
      g_object_unref(shown);
    }
  }

  std::shared_ptr<MenuNode> node(const json& rid) {
    // Fetches the node behind a rid, for what has no command, such as building widgets directly.
    return (*shell_.resources()->lock(""))->get<MenuNode>(rid.get<ResourceTable::Id>()).value();
  }

  // A popup's worth of widgets made of the menu, as every place that shows one makes them.
  GtkWidget* show(const json& menu) {
    // g_object_ref_sink gives the test a reference of its own, whether or not the new widget is
    // still floating. TearDown returns it.
    GtkWidget* shown = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
    node(menu)->present(GTK_MENU_SHELL(shown), nullptr);
    shown_.push_back(shown);
    return shown;
  }

  static std::vector<GtkWidget*> children(GtkWidget* shell) {
    // The list belongs to the caller, the widgets in it do not, so only the list is freed below.
    GList* list = gtk_container_get_children(GTK_CONTAINER(shell));
    std::vector<GtkWidget*> widgets;
    for (GList* each = list; each; each = each->next) widgets.push_back(GTK_WIDGET(each->data));
    g_list_free(list);
    return widgets;
  }

  static std::vector<std::string> labels(GtkWidget* shell) {
    std::vector<std::string> texts;
    for (GtkWidget* widget : children(shell)) {
      // The separator is tested first because it is a menu item too, and would otherwise be asked
      // for a label.
      const gchar* label = GTK_IS_SEPARATOR_MENU_ITEM(widget) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
      texts.emplace_back(label ? label : "");
    }
    return texts;
  }

  // Static, because the display is opened once for the suite while a fixture is made for each
  // test.
  static inline bool displayed_ = false;
  std::vector<GtkWidget*> shown_;
};

TEST_F(MenuWidgetsTest, EveryPlaceAMenuShowsFollowsItsChanges) {
  const json open = make({{"kind", "item"}, {"text", "Open"}, {"accelerator", "Ctrl+Shift+O"}});
  const json wrap = make({{"kind", "check"}, {"text", "Wrap"}, {"checked", true}, {"enabled", false}});
  const json inner = make({{"kind", "item"}, {"text", "Inner"}});
  const json more = make({{"kind", "submenu"}, {"text", "More"}, {"items", {inner}}});
  const json menu = make({{"kind", "menu"}, {"items", {open, wrap, more}}});
  // The same item in a second menu, shown too.
  const json second = make({{"kind", "menu"}, {"items", {open}}});
  // Two sets of widgets of one menu and one of another that shares `open`, so a change has to
  // reach several places.
  GtkWidget* first_shown = show(menu);
  GtkWidget* again_shown = show(menu);
  GtkWidget* second_shown = show(second);

  for (GtkWidget* shown : {first_shown, again_shown}) {
    EXPECT_EQ(labels(shown), std::vector<std::string>({"Open", "Wrap", "More"}));
    const auto widgets = children(shown);
    EXPECT_FALSE(gtk_widget_get_sensitive(widgets[1]));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widgets[1])));
    guint key = 0;
    GdkModifierType modifiers{};
    // The shortcut is kept by the label inside the menu item, not by the item itself.
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widgets[0]))), &key, &modifiers);
    // The lower-case key, with Shift only in the modifiers.
    EXPECT_EQ(key, GDK_KEY_o);
    EXPECT_EQ(modifiers, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    EXPECT_EQ(labels(gtk_menu_item_get_submenu(GTK_MENU_ITEM(widgets[2]))), std::vector<std::string>({"Inner"}));
  }

  // From here on the menus are not shown again; the widgets made above have to change in place.
  call("menu:set_text", {{"rid", open}, {"text", "Open…"}});
  call("menu:set_enabled", {{"rid", wrap}, {"enabled", true}});
  call("menu:set_checked", {{"rid", wrap}, {"checked", false}});
  // The separator moves Wrap from index 1 to 2 and More from 2 to 3, which the indexes below
  // follow.
  call("menu:insert", {{"rid", menu}, {"items", {make({{"kind", "separator"}})}}, {"position", 1}});
  // Changes the submenu rather than the menu, so the nested widgets have to follow as well.
  call("menu:remove_at", {{"rid", more}, {"position", 0}});
  call("menu:append", {{"rid", more}, {"items", {make({{"kind", "item"}, {"text", "Later"}})}}});
  for (GtkWidget* shown : {first_shown, again_shown}) {
    EXPECT_EQ(labels(shown), std::vector<std::string>({"Open…", "-", "Wrap", "More"}));
    const auto widgets = children(shown);
    EXPECT_TRUE(gtk_widget_get_sensitive(widgets[2]));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widgets[2])));
    EXPECT_EQ(labels(gtk_menu_item_get_submenu(GTK_MENU_ITEM(widgets[3]))), std::vector<std::string>({"Later"}));
  }
  // The new text reaches the second menu through the shared item, but the separator belongs to the
  // first menu alone.
  EXPECT_EQ(labels(second_shown), std::vector<std::string>({"Open…"}));
  // Setting a GTK check item's mark from code emits the same signals as a click, so such changes
  // have to be told apart from picks.
  EXPECT_TRUE(shell_.backend().events().empty()) << "changes made by the page are not the user's picks";
}

TEST_F(MenuWidgetsTest, APickedItemTellsThePagesItsIdAndACheckItemTurnsItsMark) {
  const json open = make({{"kind", "item"}, {"text", "Open"}, {"id", "open"}});
  const json wrap = make({{"kind", "check"}, {"text", "Wrap"}, {"id", "wrap"}});
  const json menu = make({{"kind", "menu"}, {"items", {open, wrap}}});
  GtkWidget* shown = show(menu);
  GtkWidget* also_shown = show(menu);

  // Emits the signal that a user's pick would, without opening the menu.
  gtk_menu_item_activate(GTK_MENU_ITEM(children(shown)[0]));
  gtk_menu_item_activate(GTK_MENU_ITEM(children(shown)[1]));
  const auto events = shell_.backend().events();
  // Exactly two: turning the mark in the other set of widgets must not send an event of its own.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "menu-event");
  EXPECT_EQ(events[0].payload, json({{"id", "open"}}));
  EXPECT_EQ(events[1].payload, json({{"id", "wrap"}}));
  // The item was made without `checked` and started unmarked, so the pick has turned it on in the
  // node as well.
  EXPECT_EQ(call("menu:is_checked", {{"rid", wrap}}), true);
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(children(also_shown)[1])))
      << "the menu's other widgets show the mark too";
}

TEST_F(MenuWidgetsTest, TheDefaultMenusQuitEndsTheProgram) {
  const json menu = call("menu:create_default", json::object());
  // The File submenu is the first item of the default menu, and Quit the first item in it.
  GtkWidget* file = gtk_menu_item_get_submenu(GTK_MENU_ITEM(children(show(menu.at("rid")))[0]));
  gtk_menu_item_activate(GTK_MENU_ITEM(children(file)[0]));
  // The test backend records the exit code instead of ending the process.
  EXPECT_EQ(shell_.backend().exit_code(), 0);
}

TEST_F(MenuWidgetsTest, AnIconItemShowsItsImageAtMenuSize) {
  // 32×32 opaque white.
  const std::string white = base64::encode(std::string(32 * 32 * 4, '\xff'));
  const json image = call("image:from_rgba", {{"rgba", white}, {"width", 32}, {"height", 32}});
  ASSERT_TRUE(image.is_number()) << image;
  const json icon = make({{"kind", "icon"}, {"text", "Picture"}, {"icon", image}});
  GtkWidget* shown = show(make({{"kind", "menu"}, {"items", {icon}}}));
  // GtkImageMenuItem is deprecated in GTK 3, so the warnings are silenced just around the lambda
  // that names it.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const auto image_of = [&] { return gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(children(shown)[0])); };
  G_GNUC_END_IGNORE_DEPRECATIONS
  ASSERT_TRUE(GTK_IS_IMAGE(image_of()));
  GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(image_of()));
  int width = 0;
  int height = 0;
  // Asks GTK for the menu size instead of assuming a number; the 32-pixel image has to be scaled
  // to it.
  gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &width, &height);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), width);
  EXPECT_EQ(call("menu:set_icon", {{"rid", icon}, {"icon", nullptr}}), nullptr);
  // The lambda fetches the image anew, so this sees the widget after the icon was taken away.
  EXPECT_EQ(image_of(), nullptr);
}

TEST_F(MenuWidgetsTest, AShownMenuOfTenThousandItemsGoesWithItsWidgets) {
  json items = json::array();
  for (int i = 0; i < 10'000; ++i) items.push_back(make({{"kind", "item"}, {"text", "x"}}));
  const json menu = make({{"kind", "menu"}, {"items", items}});
  GtkWidget* shown = show(menu);
  EXPECT_EQ(children(shown).size(), 10'000u);
  // node() returns a temporary shared pointer, so only the weak one is left after this line.
  std::weak_ptr<MenuNode> watched = node(menu);
  ASSERT_EQ(call("resource:close", {{"rid", menu}}), nullptr);
  // The rid is gone, so the shown widgets must be what keeps the node alive.
  EXPECT_FALSE(watched.expired()) << "alive while it is shown";
  // Done by hand rather than in TearDown, because the node's end has to be seen inside the test.
  gtk_widget_destroy(shown);
  g_object_unref(shown);
  // Keeps TearDown from destroying the same widget a second time.
  shown_.clear();
  EXPECT_TRUE(watched.expired());
  // The items outlive the menu through their own rids and are released one by one.
  for (const json& item : items) ASSERT_EQ(call("resource:close", {{"rid", item}}), nullptr);
}

}  // namespace
}  // namespace kovel::shell::builtin
