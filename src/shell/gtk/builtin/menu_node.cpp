#include "shell/gtk/builtin/menu_node.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

namespace kovel::shell::builtin {
namespace {

// On every item widget and shell: the accelerator group its keys go to, if any.
constexpr char accelerators_key[] = "kovel-menu-accelerators";
// On a shell that present() filled: the node it shows, kept alive.
constexpr char shown_node_key[] = "kovel-menu-node";

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kind_names{{
    {MenuKind::menu, "menu"},
    {MenuKind::submenu, "submenu"},
    {MenuKind::item, "item"},
    {MenuKind::check, "check"},
    {MenuKind::icon, "icon"},
    {MenuKind::separator, "separator"},
}};

GtkAccelGroup* accelerators_of(GtkWidget* widget) {
  return static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(widget), accelerators_key));
}

// Icons larger than a menu's icon size are scaled down to it, keeping their shape.
Pixbuf menu_sized(const Pixbuf& icon) {
  if (!icon) return nullptr;
  int limit_width = 16;
  int limit_height = 16;
  gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &limit_width, &limit_height);
  const int width = gdk_pixbuf_get_width(icon.get());
  const int height = gdk_pixbuf_get_height(icon.get());
  if (width <= limit_width && height <= limit_height) return icon;
  const double scale = std::min(double(limit_width) / width, double(limit_height) / height);
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon.get(), std::max(1, int(width * scale)),
                                              std::max(1, int(height * scale)), GDK_INTERP_BILINEAR);
  if (!scaled) return icon;
  return Pixbuf(scaled, g_object_unref);
}

}  // namespace

std::optional<MenuKind> menu_kind_named(std::string_view name) {
  for (const auto& [kind, kind_name] : kind_names)
    if (kind_name == name) return kind;
  return std::nullopt;
}

std::string_view menu_kind_name(MenuKind kind) {
  for (const auto& [each, name] : kind_names)
    if (each == kind) return name;
  return "";
}

std::string_view menu_feature_name(MenuFeature feature) {
  switch (feature) {
    case MenuFeature::items:
      return "items";
    case MenuFeature::text:
      return "text";
    case MenuFeature::enabled:
      return "enabled state";
    case MenuFeature::accelerator:
      return "accelerator";
    case MenuFeature::check_mark:
      return "check mark";
    case MenuFeature::icon:
      return "icon";
  }
  return "";
}

MenuNode::MenuNode(MenuKind kind, std::optional<std::string> id, MenuLook look, Activation activated)
    : kind_(kind), id_(std::move(id).value_or("")), look_(std::move(look)), activated_(std::move(activated)) {
  look_.icon = menu_sized(look_.icon);
}

MenuNode::~MenuNode() {
  // Shells and widgets still standing are their parents' now; they must not call back here.
  for (GtkWidget* widget : widgets_) g_signal_handlers_disconnect_by_data(widget, this);
  for (GtkWidget* shell : shells_) g_signal_handlers_disconnect_by_data(shell, this);
}

void MenuNode::identify(ResourceTable::Id rid) {
  rid_ = rid;
  if (id_.empty()) id_ = std::to_string(rid);
}

bool MenuNode::has(MenuFeature feature) const {
  switch (feature) {
    case MenuFeature::items:
      return kind_ == MenuKind::menu || kind_ == MenuKind::submenu;
    case MenuFeature::text:
    case MenuFeature::enabled:
      return kind_ == MenuKind::submenu || kind_ == MenuKind::item || kind_ == MenuKind::check ||
             kind_ == MenuKind::icon;
    case MenuFeature::accelerator:
      return kind_ == MenuKind::item || kind_ == MenuKind::check || kind_ == MenuKind::icon;
    case MenuFeature::check_mark:
      return kind_ == MenuKind::check;
    case MenuFeature::icon:
      return kind_ == MenuKind::icon;
  }
  return false;
}

template <class Change>
void MenuNode::update_widgets(Change change) {
  updating_ = true;
  for (GtkWidget* widget : widgets_) change(widget);
  updating_ = false;
}

void MenuNode::set_text(std::string text) {
  look_.text = std::move(text);
  update_widgets([&](GtkWidget* widget) { gtk_menu_item_set_label(GTK_MENU_ITEM(widget), look_.text.c_str()); });
}

void MenuNode::set_enabled(bool enabled) {
  look_.enabled = enabled;
  update_widgets([&](GtkWidget* widget) { gtk_widget_set_sensitive(widget, enabled); });
}

void MenuNode::set_checked(bool checked) {
  look_.checked = checked;
  // Setting the mark activates the widget, which must not count as the user's pick.
  update_widgets([&](GtkWidget* widget) { gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked); });
}

void MenuNode::set_accelerator(std::optional<Accelerator> accelerator) {
  const std::optional<Accelerator> before = std::exchange(look_.accelerator, accelerator);
  update_widgets([&](GtkWidget* widget) { bind_accelerator(widget, before); });
}

void MenuNode::set_icon(const Pixbuf& icon) {
  look_.icon = menu_sized(icon);
  update_widgets([&](GtkWidget* widget) { show_icon(widget); });
}

bool MenuNode::contains(const MenuNode& other) const {
  // Without recursion: a page may nest submenus as deep as it likes.
  std::vector<const MenuNode*> pending{this};
  while (!pending.empty()) {
    const MenuNode* node = pending.back();
    pending.pop_back();
    if (node == &other) return true;
    for (const auto& item : node->items_) pending.push_back(item.get());
  }
  return false;
}

const MenuNode* MenuNode::find(std::string_view id) const {
  std::vector<const MenuNode*> pending;
  for (auto item = items_.rbegin(); item != items_.rend(); ++item) pending.push_back(item->get());
  while (!pending.empty()) {
    const MenuNode* node = pending.back();
    pending.pop_back();
    if (node->id_ == id) return node;
    for (auto item = node->items_.rbegin(); item != node->items_.rend(); ++item) pending.push_back(item->get());
  }
  return nullptr;
}

std::optional<std::string> MenuNode::refusal_to_hold(const MenuNode& item) const {
  if (!has(MenuFeature::items)) return fmt::format("{} {} has no items", menu_kind_name(kind_), rid_);
  if (item.kind_ == MenuKind::menu)
    return fmt::format("menu {} cannot stand inside another menu; a submenu can", item.rid_);
  if (item.contains(*this)) return fmt::format("submenu {} cannot stand inside itself", item.rid_);
  return std::nullopt;
}

void MenuNode::insert(std::size_t position, const std::vector<std::shared_ptr<MenuNode>>& items) {
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), items.begin(), items.end());
  for (GtkWidget* shell : shells_) {
    GtkAccelGroup* accelerators = accelerators_of(shell);
    for (std::size_t i = 0; i < items.size(); ++i)
      gtk_menu_shell_insert(GTK_MENU_SHELL(shell), items[i]->new_widget(accelerators), static_cast<gint>(position + i));
  }
}

void MenuNode::remove_at(std::size_t position) {
  // Alive until its widgets are gone.
  const std::shared_ptr<MenuNode> removed = items_[position];
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
  // A copy: a destroyed widget may take a submenu's shell with it.
  for (GtkWidget* shell : std::vector<GtkWidget*>(shells_)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    auto* widget = static_cast<GtkWidget*>(g_list_nth_data(children, static_cast<guint>(position)));
    g_list_free(children);
    if (widget) gtk_widget_destroy(widget);
  }
}

void MenuNode::present(GtkMenuShell* shell, GtkAccelGroup* accelerators) {
  fill(shell, accelerators);
  g_object_set_data_full(G_OBJECT(shell), shown_node_key, new std::shared_ptr<MenuNode>(shared_from_this()),
                         [](gpointer node) { delete static_cast<std::shared_ptr<MenuNode>*>(node); });
}

void MenuNode::fill(GtkMenuShell* shell, GtkAccelGroup* accelerators) {
  g_object_set_data(G_OBJECT(shell), accelerators_key, accelerators);
  for (const auto& item : items_) gtk_menu_shell_append(shell, item->new_widget(accelerators));
  g_signal_connect(shell, "destroy", G_CALLBACK(on_shell_destroyed), this);
  shells_.push_back(GTK_WIDGET(shell));
}

GtkWidget* MenuNode::new_widget(GtkAccelGroup* accelerators) {
  GtkWidget* widget = nullptr;
  switch (kind_) {
    case MenuKind::check:
      widget = gtk_check_menu_item_new_with_label(look_.text.c_str());
      break;
    case MenuKind::icon:
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      // The one menu item that shows an image and that the tray's menu export knows.
      widget = gtk_image_menu_item_new_with_label(look_.text.c_str());
      gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget), TRUE);
      G_GNUC_END_IGNORE_DEPRECATIONS
      break;
    case MenuKind::separator:
      widget = gtk_separator_menu_item_new();
      break;
    case MenuKind::menu:  // refused by refusal_to_hold
    case MenuKind::submenu:
    case MenuKind::item:
      widget = gtk_menu_item_new_with_label(look_.text.c_str());
      break;
  }
  g_object_set_data(G_OBJECT(widget), accelerators_key, accelerators);
  if (has(MenuFeature::enabled)) gtk_widget_set_sensitive(widget, look_.enabled);
  if (has(MenuFeature::check_mark)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), look_.checked);
  if (has(MenuFeature::icon)) show_icon(widget);
  if (has(MenuFeature::accelerator)) bind_accelerator(widget, std::nullopt);
  if (kind_ == MenuKind::submenu) {
    GtkWidget* submenu = gtk_menu_new();
    fill(GTK_MENU_SHELL(submenu), accelerators);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
  } else if (kind_ != MenuKind::separator) {
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), this);
  }
  g_signal_connect(widget, "destroy", G_CALLBACK(on_widget_destroyed), this);
  gtk_widget_show(widget);
  widgets_.push_back(widget);
  return widget;
}

void MenuNode::show_icon(GtkWidget* widget) const {
  GtkWidget* image = look_.icon ? gtk_image_new_from_pixbuf(look_.icon.get()) : nullptr;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(widget), image);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void MenuNode::bind_accelerator(GtkWidget* widget, const std::optional<Accelerator>& before) const {
  if (GtkAccelGroup* accelerators = accelerators_of(widget)) {
    if (before) gtk_widget_remove_accelerator(widget, accelerators, before->key, before->modifiers);
    if (look_.accelerator)
      gtk_widget_add_accelerator(widget, "activate", accelerators, look_.accelerator->key, look_.accelerator->modifiers,
                                 GTK_ACCEL_VISIBLE);
  }
  // Shown beside the text in every place, also where no group answers the keys.
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
  if (!GTK_IS_ACCEL_LABEL(label)) return;
  const Accelerator shown = look_.accelerator.value_or(Accelerator{});
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), shown.key, shown.modifiers);
}

void MenuNode::forget_widget(GtkWidget* widget) { std::erase(widgets_, widget); }

void MenuNode::forget_shell(GtkWidget* shell) { std::erase(shells_, shell); }

void MenuNode::on_activate(GtkMenuItem* widget, gpointer self) {
  auto* node = static_cast<MenuNode*>(self);
  if (node->updating_) return;
  if (node->kind_ == MenuKind::check) {
    // GTK has turned this widget's mark already; the node's other widgets follow it.
    node->set_checked(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)));
  }
  if (node->activated_) node->activated_(*node);
}

void MenuNode::on_widget_destroyed(GtkWidget* widget, gpointer self) {
  static_cast<MenuNode*>(self)->forget_widget(widget);
}

void MenuNode::on_shell_destroyed(GtkWidget* shell, gpointer self) {
  static_cast<MenuNode*>(self)->forget_shell(shell);
}

}  // namespace kovel::shell::builtin
