/*
 * Keeps one AppIndicator item in step with a picture file, a menu and texts, and registers it by
 * id for the life of the object. Pictures go through a file: set_icon writes it, and
 * show_icon_name passes on its folder and name.
 */
#include "shell/gtk/builtin/tray_icon.h"

#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>

#include <map>

#include <fmt/format.h>

namespace kovel::shell::builtin {
namespace {

// The pointers are borrowed: constructor and destructor add and remove them.
std::map<std::string, TrayIcon*, std::less<>>& tray_icons() {
  static std::map<std::string, TrayIcon*, std::less<>> icons;
  return icons;
}

}  // namespace

TrayIcon* TrayIcon::with_id(std::string_view id) {
  const auto found = tray_icons().find(id);
  return found == tray_icons().end() ? nullptr : found->second;
}

std::string TrayIcon::unused_id() {
  // With just "tray-2" present, counting starts at 2, finds it taken and yields "tray-3".
  for (std::size_t n = tray_icons().size() + 1;; ++n) {
    std::string id = fmt::format("tray-{}", n);
    if (!with_id(id)) return id;
  }
}

TrayIcon::TrayIcon(std::string id)
    : id_(std::move(id)),
      indicator_(app_indicator_new(id_.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)),
      folder_(default_tray_icon_folder()) {
  tray_icons().emplace(id_, this);
  set_menu(nullptr);
}

TrayIcon::~TrayIcon() {
  tray_icons().erase(id_);
  // Hidden at once, even while the bus still holds on to the item for a moment.
  set_visible(false);
  // The indicator lets go of the menu before the menu is destroyed.
  g_object_unref(indicator_);
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
  delete_icon_file();
  // Empty once the process's last tray icon has gone; another folder is the page's own.
  if (folder_ == default_tray_icon_folder()) g_rmdir(folder_.c_str());
}

Result<void> TrayIcon::set_icon(Pixbuf icon) {
  std::optional<IconFile> written;
  if (icon) {
    auto file = write_icon_file(folder_, icon.get());
    if (!file) return error(file.error());
    written = std::move(*file);
  }
  // The old file goes only after the new one is written, so a failed write leaves the old picture
  // showing.
  delete_icon_file();
  icon_ = std::move(icon);
  icon_file_ = std::move(written);
  show_icon_name();
  return {};
}

Result<void> TrayIcon::set_icon_folder(std::string folder) {
  if (auto made = make_icon_folder(folder); !made) return made;
  const std::string before = std::exchange(folder_, std::move(folder));
  // Rewrites the current picture in the new folder. The old file is still found, because its
  // IconFile remembers its own folder.
  if (auto moved = set_icon(icon_); !moved) {
    folder_ = before;
    return moved;
  }
  return {};
}

void TrayIcon::set_menu(const std::shared_ptr<MenuNode>& menu) {
  // Sinking the floating reference makes this object an owner, so the menu outlives its
  // replacement in the indicator until it is destroyed below.
  GtkWidget* shown = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  if (menu) menu->present(GTK_MENU_SHELL(shown), nullptr);
  app_indicator_set_menu(indicator_, GTK_MENU(shown));
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  menu_ = shown;
}

void TrayIcon::set_title(const std::string& title) { app_indicator_set_title(indicator_, title.c_str()); }

void TrayIcon::set_tooltip(std::string tooltip) {
  tooltip_ = std::move(tooltip);
  show_icon_name();
}

void TrayIcon::set_visible(bool visible) {
  app_indicator_set_status(indicator_, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

void TrayIcon::show_icon_name() {
  if (icon_file_) app_indicator_set_icon_theme_path(indicator_, icon_file_->folder.c_str());
  // The tooltip travels as the icon's description, so a new text sends the name again too.
  app_indicator_set_icon_full(indicator_, icon_file_ ? icon_file_->name.c_str() : "", tooltip_.c_str());
}

void TrayIcon::delete_icon_file() {
  if (icon_file_) g_unlink(icon_file_->path().c_str());
  icon_file_.reset();
}

}  // namespace kovel::shell::builtin
