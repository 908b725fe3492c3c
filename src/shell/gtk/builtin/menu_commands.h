// The menu group: menus, submenus and items that pages build and hold by
// resource id, shown as popups, as a window's menu bar or as a tray icon's
// menu. Picking an item sends the pages the event "menu-event" {id}.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// "menu:new" {kind: "menu" | "submenu" | "item" | "check" | "icon" | "separator",
//             text?, id?, enabled?, checked?, accelerator?, icon? (image rid), items? ([rid])} → {rid, id}
// "menu:create_default" {} → {rid, id}: a "File" submenu holding "Quit" (Ctrl+Q), which ends the program
// "menu:append" / "menu:prepend" {rid, items}, "menu:insert" {rid, items, position} → null
// "menu:remove" {rid, item}, "menu:remove_at" {rid, position} → null
// "menu:items" {rid} → [{rid, id, kind, text}], "menu:get" {rid, id} → {rid, id, kind, text} or null
// "menu:popup" {rid, label?, at? {x, y} in the page} → null
// "menu:set_as_window_menu" {rid, label?}, "menu:set_as_app_menu" {rid} (the main window's) → null
// "menu:set_as_app_windows_menu", "menu:set_as_app_help_menu" {rid} → null, with no effect here
// "menu:text" / "menu:set_text" {rid, text}, "menu:is_enabled" / "menu:set_enabled" {rid, enabled},
// "menu:is_checked" / "menu:set_checked" {rid, checked}, "menu:set_accelerator" {rid, accelerator or null},
// "menu:set_icon" {rid, icon: image rid or null}
std::span<const CommandSpec> menu_builtin_commands();

}  // namespace kovel::shell::builtin
