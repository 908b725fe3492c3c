#include "shell/gtk/builtin/menu_commands.h"

#include <algorithm>

#include "shell/builtin/resources.h"
#include "shell/builtin/window_target.h"
#include "shell/gtk/builtin/menu_arguments.h"
#include "shell/gtk/builtin/menu_window.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/own_page.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

// By pointer, not by handle: a window's menu bar holds its menu, which must
// not hold the backend that holds the window. Items can only be picked in
// the backend's windows, and in popups and tray icons that go before it.
MenuNode::Activation tell_pages(const CommandContext& context) {
  return [backend = &context.app().backend()](const MenuNode& node) {
    static_cast<void>(backend->emit_to_all_pages("menu-event", {{"id", node.id()}}));
  };
}

json described(const MenuNode& node) {
  return {{"rid", node.rid()}, {"id", node.id()}, {"kind", menu_kind_name(node.kind())}, {"text", node.text()}};
}

json held(const CommandContext& context, const std::shared_ptr<MenuNode>& node) {
  node->identify(hold_resource(context, node));
  return {{"rid", node->rid()}, {"id", node->id()}};
}

Error position_error(const CommandContext& context, const MenuNode& menu, std::uint32_t position) {
  return command_error(context, fmt::format("position {} is past the end of {} {}, which holds {} items", position,
                                            menu_kind_name(menu.kind()), menu.rid(), menu.items().size()));
}

// All the items or none.
Result<json> insert_items(const CommandContext& context, MenuNode& menu, std::size_t position,
                          const std::vector<std::shared_ptr<MenuNode>>& items) {
  for (const auto& item : items)
    if (auto refusal = menu.refusal_to_hold(*item)) return command_error(context, *refusal);
  menu.insert(position, items);
  return json();
}

Result<json> new_node(CommandContext& context) {
  const std::string kind_name = context.args().text("kind");
  const std::optional<MenuKind> kind = menu_kind_named(kind_name);
  if (!kind)
    return command_error(
        context,
        fmt::format("unknown kind \"{}\"; a kind is menu, submenu, item, check, icon or separator", kind_name));
  MenuLook look{context.args().optional_text("text").value_or(""), context.args().boolean_or("enabled", true),
                context.args().boolean_or("checked", false), accelerator_argument(context),
                optional_image_argument(context, "icon")};
  const auto items = menu_items_argument(context, "items");
  auto node =
      std::make_shared<MenuNode>(*kind, context.args().optional_text("id"), std::move(look), tell_pages(context));
  if (!items.empty() && !node->has(MenuFeature::items))
    return command_error(context, "only a menu or a submenu holds items");
  if (auto inserted = insert_items(context, *node, 0, items); !inserted) return inserted;
  return held(context, node);
}

Result<json> create_default(CommandContext& context) {
  MenuLook quit_look;
  quit_look.text = "Quit";
  quit_look.accelerator = read_accelerator("Ctrl+Q").value();
  auto quit = std::make_shared<MenuNode>(
      MenuKind::item, "quit", std::move(quit_look),
      [backend = &context.app().backend()](const MenuNode&) { static_cast<void>(backend->request_exit(0)); });
  MenuLook file_look;
  file_look.text = "File";
  auto file = std::make_shared<MenuNode>(MenuKind::submenu, "file", std::move(file_look), nullptr);
  auto menu = std::make_shared<MenuNode>(MenuKind::menu, std::nullopt, MenuLook{}, nullptr);
  file->insert(0, {quit});
  menu->insert(0, {file});
  static_cast<void>(held(context, quit));
  static_cast<void>(held(context, file));
  return held(context, menu);
}

Result<json> append(CommandContext& context) {
  const auto menu = container_argument(context);
  return insert_items(context, *menu, menu->items().size(), menu_items_argument(context, "items"));
}

Result<json> prepend(CommandContext& context) {
  const auto menu = container_argument(context);
  return insert_items(context, *menu, 0, menu_items_argument(context, "items"));
}

Result<json> insert(CommandContext& context) {
  const auto menu = container_argument(context);
  const auto items = menu_items_argument(context, "items");
  const std::uint32_t position = context.args().u32("position");
  if (position > menu->items().size()) return position_error(context, *menu, position);
  return insert_items(context, *menu, position, items);
}

Result<json> remove(CommandContext& context) {
  const auto menu = container_argument(context);
  const auto item = menu_argument(context, "item");
  const auto& items = menu->items();
  const auto found = std::find(items.begin(), items.end(), item);
  if (found == items.end())
    return command_error(context, fmt::format("{} {} is not in {} {}", menu_kind_name(item->kind()), item->rid(),
                                              menu_kind_name(menu->kind()), menu->rid()));
  menu->remove_at(static_cast<std::size_t>(found - items.begin()));
  return json();
}

Result<json> remove_at(CommandContext& context) {
  const auto menu = container_argument(context);
  const std::uint32_t position = context.args().u32("position");
  if (position >= menu->items().size()) return position_error(context, *menu, position);
  menu->remove_at(position);
  return json();
}

Result<json> items(CommandContext& context) {
  const auto menu = container_argument(context);
  json answer = json::array();
  for (const auto& item : menu->items()) answer.push_back(described(*item));
  return answer;
}

Result<json> get(CommandContext& context) {
  const auto menu = container_argument(context);
  const MenuNode* found = menu->find(context.args().text("id"));
  if (!found) return json();
  return described(*found);
}

Result<json> popup(CommandContext& context) {
  const auto menu = container_argument(context);
  const auto at = position_argument(context, "at");
  if (auto shown = popup_menu(window_argument(context, target_label(context)), *menu, at); !shown)
    return command_error(context, shown.error());
  return json();
}

Result<json> set_as_window_menu(CommandContext& context) {
  const auto menu = container_argument(context);
  set_window_menu(window_argument(context, target_label(context)), *menu);
  return json();
}

// There is no menu of the application apart from its windows here: the menu
// bar of the window that shows its own page stands for it.
Result<json> set_as_app_menu(CommandContext& context) {
  const auto menu = container_argument(context);
  set_window_menu(window_argument(context, std::string(own_page_window)), *menu);
  return json();
}

// The Windows and Help menus of the application's own menu exist on macOS
// only; elsewhere a menu made one has nothing to change.
Result<json> set_as_app_special_menu(CommandContext& context) {
  static_cast<void>(container_argument(context));
  return json();
}

Result<json> text(CommandContext& context) {
  const auto node = menu_argument(context, "rid");
  require_feature(context, *node, MenuFeature::text);
  return json(node->text());
}

Result<json> set_text(CommandContext& context) {
  const auto node = menu_argument(context, "rid");
  require_feature(context, *node, MenuFeature::text);
  node->set_text(context.args().text("text"));
  return json();
}

Result<json> is_enabled(CommandContext& context) {
  const auto node = menu_argument(context, "rid");
  require_feature(context, *node, MenuFeature::enabled);
  return json(node->enabled());
}

Result<json> set_enabled(CommandContext& context) {
  const auto node = menu_argument(context, "rid");
  require_feature(context, *node, MenuFeature::enabled);
  node->set_enabled(context.args().boolean("enabled"));
  return json();
}

Result<json> set_accelerator(CommandContext& context) {
  const auto node = menu_argument(context, "rid");
  require_feature(context, *node, MenuFeature::accelerator);
  node->set_accelerator(accelerator_argument(context));
  return json();
}

Result<json> is_checked(CommandContext& context) {
  const auto node = menu_argument(context, "rid");
  require_feature(context, *node, MenuFeature::check_mark);
  return json(node->checked());
}

Result<json> set_checked(CommandContext& context) {
  const auto node = menu_argument(context, "rid");
  require_feature(context, *node, MenuFeature::check_mark);
  node->set_checked(context.args().boolean("checked"));
  return json();
}

Result<json> set_icon(CommandContext& context) {
  const auto node = menu_argument(context, "rid");
  require_feature(context, *node, MenuFeature::icon);
  node->set_icon(optional_image_argument(context, "icon"));
  return json();
}

// Menus are GTK widgets: every command runs on the main thread.
constexpr Runner main = Runner::main_thread;
constexpr CommandSpec commands[] = {
    {"menu:new", main, new_node},
    {"menu:create_default", main, create_default},
    {"menu:append", main, append},
    {"menu:prepend", main, prepend},
    {"menu:insert", main, insert},
    {"menu:remove", main, remove},
    {"menu:remove_at", main, remove_at},
    {"menu:items", main, items},
    {"menu:get", main, get},
    {"menu:popup", main, popup},
    {"menu:set_as_app_menu", main, set_as_app_menu},
    {"menu:set_as_window_menu", main, set_as_window_menu},
    {"menu:set_as_app_windows_menu", main, set_as_app_special_menu},
    {"menu:set_as_app_help_menu", main, set_as_app_special_menu},
    {"menu:text", main, text},
    {"menu:set_text", main, set_text},
    {"menu:is_enabled", main, is_enabled},
    {"menu:set_enabled", main, set_enabled},
    {"menu:set_accelerator", main, set_accelerator},
    {"menu:is_checked", main, is_checked},
    {"menu:set_checked", main, set_checked},
    {"menu:set_icon", main, set_icon},
};

}  // namespace

std::span<const CommandSpec> menu_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
