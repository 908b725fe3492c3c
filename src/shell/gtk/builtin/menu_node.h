// A menu, submenu or menu item that pages build and hold by id. A node keeps
// what it shows (text, enabled, check mark, accelerator, icon) and its items;
// GTK widgets are made from it for every place it is shown (a popup, a
// window's menu bar, a tray icon's menu), and every change reaches all of
// them. An item may stand in several menus at once. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/builtin/menu_accelerator.h"
#include "shell/gtk/builtin/menu_image.h"
#include "shell/resource_table.h"
#include "util/result.h"

namespace kovel::shell::builtin {

enum class MenuKind { menu, submenu, item, check, icon, separator };

std::optional<MenuKind> menu_kind_named(std::string_view name);
std::string_view menu_kind_name(MenuKind kind);

// What a node may have, by kind.
enum class MenuFeature { items, text, enabled, accelerator, check_mark, icon };

std::string_view menu_feature_name(MenuFeature feature);

struct MenuLook {
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  Pixbuf icon;
};

class MenuNode final : public Resource, public std::enable_shared_from_this<MenuNode> {
 public:
  // Runs when the user picks the item.
  using Activation = std::function<void(const MenuNode&)>;

  MenuNode(MenuKind kind, std::optional<std::string> id, MenuLook look, Activation activated);
  ~MenuNode() override;
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;

  // Once it is held: a node made without an id takes its resource id as one.
  void identify(ResourceTable::Id rid);
  ResourceTable::Id rid() const { return rid_; }
  const std::string& id() const { return id_; }
  MenuKind kind() const { return kind_; }
  bool has(MenuFeature feature) const;

  const std::string& text() const { return look_.text; }
  bool enabled() const { return look_.enabled; }
  bool checked() const { return look_.checked; }
  void set_text(std::string text);
  void set_enabled(bool enabled);
  void set_checked(bool checked);
  void set_accelerator(std::optional<Accelerator> accelerator);
  void set_icon(const Pixbuf& icon);

  const std::vector<std::shared_ptr<MenuNode>>& items() const { return items_; }
  // Why the item cannot go among this node's items; nothing when it can.
  std::optional<std::string> refusal_to_hold(const MenuNode& item) const;
  // Position at most items().size(); every item accepted by refusal_to_hold.
  void insert(std::size_t position, const std::vector<std::shared_ptr<MenuNode>>& items);
  void remove_at(std::size_t position);
  // The first node below this one with the id, depth first.
  const MenuNode* find(std::string_view id) const;

  // Fills a new, empty GtkMenu or GtkMenuBar with widgets of the items. The
  // shell holds this node for as long as it lives; the caller still owns the
  // shell. With a group, items whose accelerator is set answer their keys.
  void present(GtkMenuShell* shell, GtkAccelGroup* accelerators);

 private:
  bool contains(const MenuNode& other) const;
  void fill(GtkMenuShell* shell, GtkAccelGroup* accelerators);
  GtkWidget* new_widget(GtkAccelGroup* accelerators);
  void show_icon(GtkWidget* widget) const;
  void bind_accelerator(GtkWidget* widget, const std::optional<Accelerator>& before) const;
  void forget_widget(GtkWidget* widget);
  void forget_shell(GtkWidget* shell);
  template <class Change>
  void update_widgets(Change change);

  static void on_activate(GtkMenuItem* widget, gpointer self);
  static void on_widget_destroyed(GtkWidget* widget, gpointer self);
  static void on_shell_destroyed(GtkWidget* shell, gpointer self);

  const MenuKind kind_;
  std::string id_;
  ResourceTable::Id rid_ = 0;
  MenuLook look_;
  Activation activated_;
  std::vector<std::shared_ptr<MenuNode>> items_;
  // This node's menu items, one for each place it is shown.
  std::vector<GtkWidget*> widgets_;
  // The shells its items are shown in: for a submenu, the menus of its own
  // widgets; for a menu, the popups, bars and tray menus made of it.
  std::vector<GtkWidget*> shells_;
  // Set while the node changes its own widgets, whose signals it then ignores.
  bool updating_ = false;
};

}  // namespace kovel::shell::builtin
