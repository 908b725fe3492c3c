// Arguments that name menus, menu items and images by resource id, for the
// menu and tray groups. Each throws CallError, beginning with the command's
// name, when the id names nothing or something of another kind.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "shell/command.h"
#include "shell/gtk/builtin/menu_image.h"
#include "shell/gtk/builtin/menu_node.h"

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

// Throws unless the node has the feature: "item 5 has no check mark".
void require_feature(const CommandContext& context, const MenuNode& node, MenuFeature feature);

}  // namespace kovel::shell::builtin
