// A tray icon on the StatusNotifier protocol, through libayatana-appindicator3:
// its picture, menu, title and tooltip, shown or hidden. The tray host shows
// an item only with a menu, so one without a menu gets an empty one. Main
// thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/gtk/builtin/menu_image.h"
#include "shell/gtk/builtin/menu_node.h"
#include "shell/gtk/builtin/tray_icon_files.h"
#include "shell/resource_table.h"
#include "util/result.h"

typedef struct _AppIndicator AppIndicator;  // NOLINT(bugprone-reserved-identifier): the library's own name

namespace kovel::shell::builtin {

class TrayIcon final : public Resource {
 public:
  // The tray icon of this process with the id, if any.
  static TrayIcon* with_id(std::string_view id);
  // An id no tray icon of this process has.
  static std::string unused_id();

  // Hidden until set_visible(true). The id must be unused.
  explicit TrayIcon(std::string id);
  ~TrayIcon() override;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const { return id_; }
  void identify(ResourceTable::Id rid) { rid_ = rid; }
  ResourceTable::Id rid() const { return rid_; }

  // Null shows no picture. Fails when the picture's file cannot be written.
  Result<void> set_icon(Pixbuf icon);
  // Null gives the icon an empty menu.
  void set_menu(const std::shared_ptr<MenuNode>& menu);
  void set_title(const std::string& title);
  // StatusNotifier items have no tooltip of their own here; the text
  // describes the icon, which is what tray hosts show and read out.
  void set_tooltip(std::string tooltip);
  void set_visible(bool visible);
  // Where the picture files go from now on; the current one moves there.
  Result<void> set_icon_folder(std::string folder);
  // No tray host of this platform tints template pictures, and AppIndicator
  // reports no clicks but opens the menu itself: both are only kept.
  void set_icon_as_template(bool as_template) { icon_as_template_ = as_template; }
  void set_menu_on_left_click(bool on_left_click) { menu_on_left_click_ = on_left_click; }

 private:
  void show_icon_name();
  void delete_icon_file();

  const std::string id_;
  ResourceTable::Id rid_ = 0;
  AppIndicator* indicator_;
  GtkWidget* menu_ = nullptr;
  std::string folder_;
  Pixbuf icon_;
  std::optional<IconFile> icon_file_;
  std::string tooltip_;
  bool icon_as_template_ = false;
  bool menu_on_left_click_ = true;
};

}  // namespace kovel::shell::builtin
