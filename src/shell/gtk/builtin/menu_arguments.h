// The menu and tray groups' argument readers: menus, menu items and images
// by resource id, accelerators, positions and windows. Each throws CallError,
// beginning with the command's name, when the argument names nothing or
// something of another kind.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command.h"
#include "shell/gtk/builtin/menu_accelerator.h"
#include "shell/gtk/builtin/menu_image.h"
#include "shell/gtk/builtin/menu_node.h"
#include "shell/gtk/builtin/menu_window.h"

namespace kovel::shell::builtin {

// For the argument readers: throws CallError, the command's name, then the reason.
[[noreturn]] void refuse(const CommandContext& context, std::string_view reason);

// Under `key`: a resource id.
std::shared_ptr<MenuNode> menu_argument(const CommandContext& context, std::string_view key);
// Under `key`: a resource id, or absent or null for none.
std::shared_ptr<MenuNode> optional_menu_argument(const CommandContext& context, std::string_view key);
Pixbuf optional_image_argument(const CommandContext& context, std::string_view key);

// Under `key`: an array of resource ids of menu items; absent is none.
std::vector<std::shared_ptr<MenuNode>> menu_items_argument(const CommandContext& context, std::string_view key);

// "accelerator": absent or null for none; a text the accelerator rules read.
std::optional<Accelerator> accelerator_argument(const CommandContext& context);
// Under `key`: an object {x, y} of logical pixels, or absent or null for none.
std::optional<LogicalPosition> position_argument(const CommandContext& context, std::string_view key);
// The toplevel of the window labelled `label`.
GtkWindow* window_argument(const CommandContext& context, const std::string& label);
// "rid": a menu or submenu, which can hold items.
std::shared_ptr<MenuNode> container_argument(const CommandContext& context);

// Throws unless the node has the feature: "item 5 has no check mark".
void require_feature(const CommandContext& context, const MenuNode& node, MenuFeature feature);

}  // namespace kovel::shell::builtin
