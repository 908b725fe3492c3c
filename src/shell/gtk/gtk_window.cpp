#include "shell/gtk/gtk_window.h"

#include <algorithm>
#include <cmath>

#include "config/local_origin.h"
#include "shell/gtk/gtk_load_error.h"

namespace kovel::shell::gtk {
namespace {

void configure_window(GtkWindow* window, const WindowSpec& spec) {
  gtk_window_set_title(window, spec.title.c_str());
  if (spec.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_decorated(window, spec.decorated);
  gtk_window_set_keep_above(window, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
}

void paint_black(GtkWindow* window, WebKitWebView* view) {
  GtkCssProvider* style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, "window { background-color: rgba(0, 0, 0, 1); }", -1, nullptr);
  // On this window's own style context: no other window turns black.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(style);
  const GdkRGBA black{0, 0, 0, 1};
  webkit_web_view_set_background_color(view, &black);
}

// A dark theme is asked for by the setting, or chosen by name ("Adwaita-dark",
// "Adwaita:dark").
Theme theme_of(GtkWidget* widget) {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &name, nullptr);
  bool dark = prefer_dark;
  if (name) {
    gchar* folded = g_ascii_strdown(name, -1);
    dark = dark || g_str_has_suffix(folded, "-dark") || g_str_has_suffix(folded, ":dark");
    g_free(folded);
    g_free(name);
  }
  return dark ? Theme::dark : Theme::light;
}

GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window)))
    return gdk_display_get_monitor_at_window(display, surface);
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_monitor(display, 0);
}

}  // namespace

BrowserWindow::BrowserWindow(const WindowSpec& spec, std::string page_key, const WebContext& web,
                             const InvokeHandler& invoke, bool global_page_api, Owner owner)
    : bridge_(spec.label, std::move(page_key), spec.initialization_script, global_page_api, invoke),
      window_(GTK_WINDOW(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      view_(WEBKIT_WEB_VIEW(g_object_ref_sink(web.new_view(bridge_.content_manager())))),
      resizable_(spec.resizable),
      keep_above_(spec.always_on_top),
      owner_(std::move(owner)) {
  bridge_.serve(view_);
  configure_window(window_, spec);
  const PixelSize inner = to_pixels(spec.inner_size);
  gtk_window_set_default_size(window_, inner.width, inner.height);
  if (spec.min_inner_size) {
    min_inner_size_ = to_pixels(*spec.min_inner_size);
    GdkGeometry geometry{};
    geometry.min_width = min_inner_size_->width;
    geometry.min_height = min_inner_size_->height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (spec.black_background) paint_black(window_, view_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_error), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(on_address_changed), this);

  // Before the window is first shown, so that it appears maximised, also
  // when that is much later.
  if (spec.maximized) gtk_window_maximize(window_);
  if (spec.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (spec.focused) gtk_window_present(window_);
    // Asked of the window system now, before the first load starts the web
    // process and before the next window's webview: neither may hold back
    // its mapping.
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window_)));
  }
  navigate(spec.address);
}

BrowserWindow::~BrowserWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
  g_object_unref(window_);
}

void BrowserWindow::apply(WindowOp op) {
  switch (op) {
    case WindowOp::show:
      gtk_widget_show(GTK_WIDGET(window_));
      return;
    case WindowOp::hide:
      gtk_widget_hide(GTK_WIDGET(window_));
      return;
    case WindowOp::focus:
      gtk_window_present(window_);
      return;
    case WindowOp::close:
      gtk_widget_destroy(GTK_WIDGET(window_));
      return;
    case WindowOp::maximize:
      gtk_window_maximize(window_);
      return;
    case WindowOp::unmaximize:
      gtk_window_unmaximize(window_);
      return;
    case WindowOp::minimize:
      gtk_window_iconify(window_);
      return;
    case WindowOp::enter_fullscreen:
      gtk_window_fullscreen(window_);
      return;
    case WindowOp::leave_fullscreen:
      gtk_window_unfullscreen(window_);
      return;
    case WindowOp::center:
      center_on_monitor();
      return;
    case WindowOp::keep_above:
      set_keep_above(true);
      return;
    case WindowOp::stop_keeping_above:
      set_keep_above(false);
      return;
    case WindowOp::decorate:
      gtk_window_set_decorated(window_, TRUE);
      return;
    case WindowOp::undecorate:
      gtk_window_set_decorated(window_, FALSE);
      return;
  }
}

BrowserWindow::PixelSize BrowserWindow::to_pixels(LogicalSize size) {
  const auto pixels = [](double logical) { return std::max(1, static_cast<int>(std::lround(logical))); };
  return {pixels(size.width), pixels(size.height)};
}

void BrowserWindow::set_inner_size(LogicalSize size) {
  PixelSize requested = to_pixels(size);
  // GTK keeps a window that cannot be resized at its default size.
  if (!resizable_) gtk_window_set_default_size(window_, requested.width, requested.height);
  gtk_window_resize(window_, requested.width, requested.height);
  // What GTK will ask the window system for, for centring before it answers.
  if (min_inner_size_) {
    requested.width = std::max(requested.width, min_inner_size_->width);
    requested.height = std::max(requested.height, min_inner_size_->height);
  }
  requested_size_ = requested;
}

void BrowserWindow::navigate(const std::string& address) { webkit_web_view_load_uri(view_, address.c_str()); }

void BrowserWindow::show_html(const std::string& html) {
  const std::string base = config::local_page_address("");
  webkit_web_view_load_html(view_, html.c_str(), base.c_str());
}

void BrowserWindow::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void BrowserWindow::evaluate_script(const std::string& script, std::shared_ptr<RunWhenReleased> ran) {
  const auto finished = [](GObject* view, GAsyncResult* result, gpointer share) {
    GError* failure = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &failure))
      g_object_unref(value);
    g_clear_error(&failure);
    delete static_cast<std::shared_ptr<RunWhenReleased>*>(share);
  };
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, finished, new std::shared_ptr<RunWhenReleased>(std::move(ran)));
}

void BrowserWindow::center_on_monitor() {
  GdkMonitor* monitor = monitor_of(window_);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  if (requested_size_) {
    width = requested_size_->width;
    height = requested_size_->height;
    requested_size_.reset();
  }
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void BrowserWindow::set_keep_above(bool above) {
  keep_above_ = above;
  gtk_window_set_keep_above(window_, above);
}

WindowState BrowserWindow::state(WindowStateParts parts) const {
  GtkWidget* widget = GTK_WIDGET(window_);
  WindowState state;
  state.scale_factor = gtk_widget_get_scale_factor(widget);
  if (parts == WindowStateParts::flags_and_geometry) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    state.inner.size = {static_cast<double>(width), static_cast<double>(height)};
    // Before it is realised a window has only the place it asked for, and no frame.
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    state.inner.position = {static_cast<double>(x), static_cast<double>(y)};
    state.outer = state.inner;
    if (GdkWindow* surface = gtk_widget_get_window(widget)) {
      gdk_window_get_origin(surface, &x, &y);
      state.inner.position = {static_cast<double>(x), static_cast<double>(y)};
      GdkRectangle frame;
      gdk_window_get_frame_extents(surface, &frame);
      state.outer = {{static_cast<double>(frame.x), static_cast<double>(frame.y)},
                     {static_cast<double>(frame.width), static_cast<double>(frame.height)}};
    }
  }
  if (GdkWindow* surface = gtk_widget_get_window(widget)) {
    const GdkWindowState flags = gdk_window_get_state(surface);
    state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
    state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
    state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
    state.always_on_top = flags & GDK_WINDOW_STATE_ABOVE;
  } else {
    state.always_on_top = keep_above_;
  }
  state.focused = gtk_window_is_active(window_);
  state.decorated = gtk_window_get_decorated(window_);
  state.resizable = gtk_window_get_resizable(window_);
  // GTK has no flags of their own for these: the window manager offers
  // maximising to a window that can be resized, and minimising to every one.
  state.maximizable = state.resizable;
  state.minimizable = true;
  state.closable = gtk_window_get_deletable(window_);
  state.visible = gtk_widget_get_visible(widget);
  state.enabled = gtk_widget_get_sensitive(widget);
  if (const char* title = gtk_window_get_title(window_)) state.title = title;
  state.theme = theme_of(widget);
  return state;
}

LogicalRect BrowserWindow::webview_bounds() const {
  // The webview fills the window; until it is realised it has no allocation.
  if (!gtk_widget_get_realized(GTK_WIDGET(view_)))
    return {{0, 0}, state(WindowStateParts::flags_and_geometry).inner.size};
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
  return {{static_cast<double>(allocation.x), static_cast<double>(allocation.y)},
          {static_cast<double>(allocation.width), static_cast<double>(allocation.height)}};
}

void BrowserWindow::toggle_maximized() {
  if (gtk_window_is_maximized(window_))
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
}

void BrowserWindow::toggle_devtools() {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  // The inspector has a webview of its own only while it is open.
  if (webkit_web_inspector_get_web_view(inspector))
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
}

void BrowserWindow::report(WindowEvent event) const {
  // A copy: the handler may close the window, and this object with it.
  if (auto handler = event_handler_) handler(event);
}

void BrowserWindow::on_destroy(GtkWidget*, gpointer self) {
  // Taken out first: the owner destroys this object, and the callback with it.
  auto destroyed = std::move(static_cast<BrowserWindow*>(self)->owner_.destroyed);
  if (destroyed) destroyed();
}

gboolean BrowserWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<BrowserWindow*>(self)->report(WindowEvent::focus_gained);
  return FALSE;
}

gboolean BrowserWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<BrowserWindow*>(self)->report(WindowEvent::focus_lost);
  return FALSE;
}

gboolean BrowserWindow::on_configure(GtkWidget*, GdkEvent* event, gpointer self) {
  auto& window = *static_cast<BrowserWindow*>(self);
  const GdkEventConfigure& configure = event->configure;
  if (window.requested_size_ && configure.width == window.requested_size_->width &&
      configure.height == window.requested_size_->height)
    window.requested_size_.reset();
  return FALSE;
}

gboolean BrowserWindow::on_load_error(WebKitWebView*, WebKitLoadEvent, gchar*, GError* failure, gpointer self) {
  auto handler = static_cast<BrowserWindow*>(self)->load_failed_handler_;
  // Unhandled, WebKit shows its own error page.
  if (!handler) return FALSE;
  handler(web_error_status(failure));
  return TRUE;
}

void BrowserWindow::on_address_changed(GObject* view, GParamSpec*, gpointer self) {
  const char* address = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
  static_cast<BrowserWindow*>(self)->owner_.address_changed(address ? address : "");
}

}  // namespace kovel::shell::gtk
