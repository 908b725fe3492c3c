// The places a menu shows in a shell window: the menu bar at the top of its
// content, above the page, and popups over the page. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "shell/backend.h"
#include "shell/gtk/builtin/menu_node.h"
#include "util/result.h"

namespace kovel::shell::builtin {

// The menu's items become the window's menu bar, in place of the one it had;
// their accelerators work while the window has the focus.
void set_window_menu(GtkWindow* window, MenuNode& menu);

// Pops the menu's items up at a point of the window's page, or where the
// pointer is. The popup goes once the user has picked an item or left it.
Result<void> popup_menu(GtkWindow* window, MenuNode& menu, std::optional<LogicalPosition> at);

}  // namespace kovel::shell::builtin
