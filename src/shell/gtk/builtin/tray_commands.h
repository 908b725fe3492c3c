// The tray group: tray icons on the StatusNotifier protocol, held by
// resource id and found by their own id. Their menus are the menu group's;
// picking an item sends the pages "menu-event" {id} as in any menu.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// "tray:new" {id?, icon? (image rid), menu? (menu rid), tooltip?, title?, temp_dir?,
//             icon_as_template?, menu_on_left_click?} → {rid, id}; shown at once
// "tray:get_by_id" {id} → rid or null, "tray:remove_by_id" {id} → null
// "tray:set_icon" {rid, icon: image rid or null}, "tray:set_menu" {rid, menu: menu rid or null},
// "tray:set_tooltip" {rid, tooltip or null}, "tray:set_title" {rid, title or null},
// "tray:set_visible" {rid, visible}, "tray:set_temp_dir" {rid, path} (where icon files go),
// "tray:set_icon_as_template" {rid, icon_as_template},
// "tray:set_icon_with_template" {rid, icon, icon_as_template},
// "tray:set_menu_on_left_click" {rid, menu_on_left_click} → null
std::span<const CommandSpec> tray_builtin_commands();

}  // namespace kovel::shell::builtin
