// One shell window: a GtkWindow that holds one webview and its invoke
// bridge. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/backend.h"
#include "shell/gtk/gtk_bridge.h"
#include "shell/gtk/gtk_web_context.h"

namespace kovel::shell::gtk {

// Runs its task when the last share of it is let go.
class RunWhenReleased {
 public:
  explicit RunWhenReleased(Task task) : task_(std::move(task)) {}
  ~RunWhenReleased() {
    if (task_) task_();
  }
  RunWhenReleased(const RunWhenReleased&) = delete;
  RunWhenReleased& operator=(const RunWhenReleased&) = delete;

 private:
  Task task_;
};

class BrowserWindow {
 public:
  struct Owner {
    std::function<void(std::string address)> address_changed;
    // The window is being destroyed: the owner drops this object now.
    std::function<void()> destroyed;
  };

  // Builds the window that `spec` describes and starts loading its address.
  BrowserWindow(const WindowSpec& spec, std::string page_key, const WebContext& web, const InvokeHandler& invoke,
                bool global_page_api, Owner owner);
  ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // After WindowOp::close this object is gone.
  void apply(WindowOp op);
  void set_inner_size(LogicalSize size);
  void navigate(const std::string& address);
  void show_html(const std::string& html);
  void evaluate_script(const std::string& script);
  // `ran` is let go once the page has run the script, or cannot any more.
  void evaluate_script(const std::string& script, std::shared_ptr<RunWhenReleased> ran);
  // The page the webview has committed, as calls from it are judged.
  config::CallOrigin committed_origin() const { return bridge_.committed_origin(); }
  void on_event(std::function<void(WindowEvent)> handler) { event_handler_ = std::move(handler); }
  void on_load_failed(std::function<void(WebErrorStatus)> handler) { load_failed_handler_ = std::move(handler); }

  WindowState state(WindowStateParts parts) const;
  LogicalRect webview_bounds() const;
  void toggle_maximized();
  void toggle_devtools();
  GtkWindow* toplevel() const { return window_; }

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_load_error(WebKitWebView*, WebKitLoadEvent, gchar* address, GError* failure, gpointer self);
  static void on_address_changed(GObject* view, GParamSpec*, gpointer self);

  void report(WindowEvent event) const;
  void set_keep_above(bool above);
  void center_on_monitor();

  struct PixelSize {
    int width;
    int height;
  };
  static PixelSize to_pixels(LogicalSize size);

  InvokeBridge bridge_;
  GtkWindow* window_;
  WebKitWebView* view_;
  bool resizable_;
  // What was asked for: GTK keeps it to itself until the window is realised.
  bool keep_above_;
  std::optional<PixelSize> min_inner_size_;
  // An inner size asked for that the window system has not applied yet:
  // centring right after a resize must use it.
  std::optional<PixelSize> requested_size_;
  Owner owner_;
  std::function<void(WindowEvent)> event_handler_;
  std::function<void(WebErrorStatus)> load_failed_handler_;
};

}  // namespace kovel::shell::gtk
