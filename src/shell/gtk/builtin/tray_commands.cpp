/*
 * Turns the pages' tray commands into calls on TrayIcon. A command reads its arguments, finds its
 * icon by resource id or by the icon's own id, changes it, and answers null or the ids asked for.
 * new_tray builds an icon fully before showing it and handing it to the resource table, which then
 * shares its ownership. Lookups by id return borrowed pointers, and failures from TrayIcon become
 * command errors.
 */
#include "shell/gtk/builtin/tray_commands.h"

#include <gdk/gdk.h>

#include "shell/builtin/path_arguments.h"
#include "shell/builtin/resources.h"
#include "shell/gtk/builtin/menu_arguments.h"
#include "shell/gtk/builtin/tray_icon.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

// The folder ends up as AppIndicator's icon theme path, read by a tray host in another process,
// where a relative path would start from a different working directory.
std::string folder_argument(const CommandContext& context, std::string_view key) {
  std::string folder = path_argument(context, key);
  if (!g_path_is_absolute(folder.c_str())) refuse(context, fmt::format("`{}` is not an absolute path", key));
  return folder;
}

// Null is a valid result and stands for no menu. A given node has to be of a kind with items,
// because the tray shows the node's items and not the node itself.
std::shared_ptr<MenuNode> tray_menu_argument(const CommandContext& context) {
  auto menu = optional_menu_argument(context, "menu");
  if (menu) require_feature(context, *menu, MenuFeature::items);
  return menu;
}

// A null picture is not an error: it takes away the one shown.
Result<json> set_icon_of(const CommandContext& context, TrayIcon& tray, Pixbuf icon) {
  if (auto shown = tray.set_icon(std::move(icon)); !shown) return command_error(context, shown.error());
  return json();
}

Result<json> new_tray(CommandContext& context) {
  // GTK ends the program when asked for widgets with no display to put them on.
  if (!gdk_display_get_default()) return command_error(context, "there is no display to show a tray icon on");
  // Without an id the icon gets a generated one such as "tray-1"; an id given as empty text is not
  // replaced but refused below.
  std::string id = context.args().optional_text("id").value_or(TrayIcon::unused_id());
  if (id.empty()) return command_error(context, "a tray icon's id is not empty");
  // TrayIcon's constructor relies on this check. A second icon with the same id would not enter
  // the id map, yet its destructor would erase the first one's entry.
  if (TrayIcon::with_id(id)) return command_error(context, fmt::format("a tray icon with the id \"{}\" exists", id));
  Pixbuf icon = optional_image_argument(context, "icon");
  const auto menu = tray_menu_argument(context);
  // Id, picture, menu and folder are all read before the icon exists, so trouble with one of them
  // leaves no half-made icon behind.
  const std::optional<std::string> folder =
      context.args().optional_text("temp_dir") ? std::optional(folder_argument(context, "temp_dir")) : std::nullopt;

  auto tray = std::make_shared<TrayIcon>(std::move(id));
  // The folder comes before the picture, so that the picture's file is written there directly and
  // not first in the default folder. If either step fails, the last shared_ptr goes on return and
  // the destructor frees the id again.
  if (folder)
    if (auto made = tray->set_icon_folder(*folder); !made) return command_error(context, made.error());
  if (auto shown = set_icon_of(context, *tray, std::move(icon)); !shown) return shown;
  tray->set_menu(menu);
  tray->set_title(context.args().optional_text("title").value_or(""));
  tray->set_tooltip(context.args().optional_text("tooltip").value_or(""));
  tray->set_icon_as_template(context.args().boolean_or("icon_as_template", false));
  tray->set_menu_on_left_click(context.args().boolean_or("menu_on_left_click", true));
  // Shown only after picture, menu and texts are in place, so the host does not display an
  // unfinished icon.
  tray->set_visible(true);
  // The resource id exists only once the table holds the icon. It must be stored before the reply
  // reads it, and get_by_id and remove_by_id depend on it too.
  tray->identify(hold_resource(context, tray));
  return json{{"rid", tray->rid()}, {"id", tray->id()}};
}

Result<json> get_by_id(CommandContext& context) {
  const TrayIcon* tray = TrayIcon::with_id(context.args().text("id"));
  if (!tray) return json();
  return json(tray->rid());
}

Result<json> remove_by_id(CommandContext& context) {
  const std::string id = context.args().text("id");
  const TrayIcon* tray = TrayIcon::with_id(id);
  if (!tray) return command_error(context, fmt::format("no tray icon has the id \"{}\"", id));
  // The pointer from with_id is borrowed, so the icon is closed through the table that shares its
  // ownership. Its id is free again once the last owner lets go and the destructor runs.
  if (auto closed = lock_resources(context)->close(tray->rid()); !closed) return command_error(context, closed.error());
  return json();
}

Result<json> set_icon(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  return set_icon_of(context, *tray, optional_image_argument(context, "icon"));
}

Result<json> set_menu(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  tray->set_menu(tray_menu_argument(context));
  return json();
}

Result<json> set_tooltip(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  tray->set_tooltip(context.args().optional_text("tooltip").value_or(""));
  return json();
}

Result<json> set_title(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  tray->set_title(context.args().optional_text("title").value_or(""));
  return json();
}

Result<json> set_visible(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  tray->set_visible(context.args().boolean("visible"));
  return json();
}

Result<json> set_temp_dir(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  // On failure the icon keeps its former folder and picture.
  if (auto moved = tray->set_icon_folder(folder_argument(context, "path")); !moved)
    return command_error(context, moved.error());
  return json();
}

Result<json> set_icon_as_template(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  tray->set_icon_as_template(context.args().boolean("icon_as_template"));
  return json();
}

Result<json> set_icon_with_template(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  // Read before the picture changes, and stored only after the new picture is shown: if writing
  // the picture fails, both picture and flag stay as they were.
  const bool as_template = context.args().boolean("icon_as_template");
  if (auto shown = set_icon_of(context, *tray, optional_image_argument(context, "icon")); !shown) return shown;
  tray->set_icon_as_template(as_template);
  return json();
}

Result<json> set_menu_on_left_click(CommandContext& context) {
  const auto tray = resource_argument<TrayIcon>(context);
  tray->set_menu_on_left_click(context.args().boolean("menu_on_left_click"));
  return json();
}

// Tray icons are GTK objects: every command runs on the main thread.
constexpr Runner main = Runner::main_thread;
// The functions read their own arguments, so a key renamed there must also change in the header's
// list.
constexpr CommandSpec commands[] = {
    {"tray:new", main, new_tray},
    {"tray:get_by_id", main, get_by_id},
    {"tray:remove_by_id", main, remove_by_id},
    {"tray:set_icon", main, set_icon},
    {"tray:set_menu", main, set_menu},
    {"tray:set_tooltip", main, set_tooltip},
    {"tray:set_title", main, set_title},
    {"tray:set_visible", main, set_visible},
    {"tray:set_temp_dir", main, set_temp_dir},
    {"tray:set_icon_as_template", main, set_icon_as_template},
    {"tray:set_icon_with_template", main, set_icon_with_template},
    {"tray:set_menu_on_left_click", main, set_menu_on_left_click},
};

}  // namespace

// The span points into a constant array of static storage, so it stays valid for the whole run.
std::span<const CommandSpec> tray_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
