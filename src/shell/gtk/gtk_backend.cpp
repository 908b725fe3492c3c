#include "shell/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include "config/default_icon.h"
#include "shell/gtk/gtk_main_context.h"
#include "shell/gtk/gtk_screen.h"
#include "shell/gtk/gtk_web_context.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/page_event.h"
#include "shell/gtk/page_key.h"

namespace kovel::shell::gtk {
namespace {

// What a timer's source hands back to the backend when it is due.
struct DueTimer {
  GtkBackend* backend;
  TimerId timer;
  guint source = 0;
};

// Every window that sets no icon of its own shows the configuration's.
void use_default_window_icon() {
  // The pixels are static: the image only borrows them.
  g_autoptr(GdkPixbuf) icon =
      gdk_pixbuf_new_from_data(config::default_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, config::default_icon_side,
                               config::default_icon_side, config::default_icon_side * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
}

}  // namespace

GtkBackend::GtkBackend(const config::AssetProvider& assets, bool global_page_api)
    : global_page_api_(global_page_api), web_(std::make_unique<WebContext>(assets)) {
  use_default_window_icon();
}

GtkBackend::~GtkBackend() {
  if (!on_main_thread()) {
    // The last handle went away on another thread: only at process end. GTK
    // objects must not be touched there; they go with the process.
    for (auto& entry : windows_) static_cast<void>(entry.second.release());
    static_cast<void>(web_.release());
    return;
  }
  for (const guint source : timer_sources_) g_source_remove(source);
  while (!windows_.empty()) windows_.begin()->second->apply(WindowOp::close);
}

void GtkBackend::set_invoke_handler(InvokeHandler handler) { invoke_ = std::move(handler); }

int GtkBackend::run_event_loop() {
  {
    std::lock_guard hold(loop_mutex_);
    if (quit_requested_) {
      loop_state_ = LoopState::ended;
      return exit_code_.value_or(0);
    }
    loop_state_ = LoopState::running;
  }
  gtk_main();
  std::lock_guard hold(loop_mutex_);
  loop_state_ = LoopState::ended;
  return exit_code_.value_or(0);
}

bool GtkBackend::request_exit_impl(int code) {
  std::lock_guard hold(loop_mutex_);
  if (loop_state_ == LoopState::ended) return false;
  if (quit_requested_) return true;
  quit_requested_ = true;
  exit_code_ = code;
  if (loop_state_ == LoopState::running) gtk_main_quit();
  return true;
}

bool GtkBackend::loop_ended_impl() const {
  std::lock_guard hold(loop_mutex_);
  return loop_state_ == LoopState::ended;
}

bool GtkBackend::post_impl(Task task) const {
  if (loop_ended_impl()) return false;
  post_to_main_context(std::move(task));
  return true;
}

void GtkBackend::start_timer_impl(TimerId timer, std::chrono::milliseconds delay) {
  auto* due = new DueTimer{this, timer};
  due->source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), on_timer, due,
                                   [](gpointer data) { delete static_cast<DueTimer*>(data); });
  timer_sources_.insert(due->source);
}

int GtkBackend::on_timer(void* data) {
  const auto& due = *static_cast<DueTimer*>(data);
  due.backend->timer_sources_.erase(due.source);
  due.backend->timer_due(due.timer);
  return G_SOURCE_REMOVE;
}

BrowserWindow& GtkBackend::window(std::string_view label) const { return *windows_.find(label)->second; }

Result<void> GtkBackend::create_window_impl(const WindowSpec& spec) {
  auto key = new_page_key();
  if (!key) return error(key.error());
  BrowserWindow::Owner owner{
      [this, label = spec.label](std::string address) { address_changed(label, std::move(address)); },
      [this, label = spec.label] { forget(label); },
  };
  windows_.emplace(spec.label, std::make_unique<BrowserWindow>(spec, std::move(*key), *web_, invoke_, global_page_api_,
                                                               std::move(owner)));
  return {};
}

void GtkBackend::forget(const std::string& label) {
  window_closed(label);
  windows_.erase(label);
}

WindowState GtkBackend::window_state_impl(std::string_view label, WindowStateParts parts) const {
  return window(label).state(parts);
}

LogicalRect GtkBackend::webview_bounds_impl(std::string_view label) const { return window(label).webview_bounds(); }

std::vector<Monitor> GtkBackend::monitors_impl() const { return display_monitors(); }

Result<LogicalPosition> GtkBackend::cursor_position_impl() const { return pointer_position(); }

void GtkBackend::toggle_maximized_impl(std::string_view label) { window(label).toggle_maximized(); }

void GtkBackend::toggle_devtools_impl(std::string_view label) { window(label).toggle_devtools(); }

void GtkBackend::window_op_impl(std::string_view label, WindowOp op) { window(label).apply(op); }

void GtkBackend::set_inner_size_impl(std::string_view label, LogicalSize size) { window(label).set_inner_size(size); }

void GtkBackend::navigate_impl(std::string_view label, const std::string& address) { window(label).navigate(address); }

void GtkBackend::show_html_impl(std::string_view label, const std::string& html) { window(label).show_html(html); }

void GtkBackend::evaluate_script_impl(std::string_view label, const std::string& script) {
  window(label).evaluate_script(script);
}

// Website data belongs to the context that every window shares.
void GtkBackend::clear_browsing_data_impl(std::string_view, ClearDone done) {
  web_->clear_website_data(std::move(done));
}

void GtkBackend::on_window_event_impl(std::string_view label, std::function<void(WindowEvent)> handler) {
  window(label).on_event(std::move(handler));
}

void GtkBackend::on_load_failed_impl(std::string_view label, std::function<void(WebErrorStatus)> handler) {
  window(label).on_load_failed(std::move(handler));
}

void GtkBackend::emit_to_pages_impl(std::string_view event, const nlohmann::ordered_json& payload,
                                    const PageFilter& admits, Task delivered) {
  const PageEventScript script = PageEventScript::make(event, payload).value();
  // Each page that runs the script holds a share; the last one let go says it was delivered.
  const auto all_ran = delivered ? std::make_shared<RunWhenReleased>(std::move(delivered)) : nullptr;
  for (const auto& entry : windows_) {
    const config::CallOrigin origin = entry.second->committed_origin();
    if (admits && !admits(entry.first, origin)) continue;
    // The origin judged now goes with the event, for the document that runs it.
    const std::string for_page = script.for_origin(engine_origin(origin.page));
    if (all_ran)
      entry.second->evaluate_script(for_page, all_ran);
    else
      entry.second->evaluate_script(for_page);
  }
}

void GtkBackend::emit_to_window_impl(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  BrowserWindow& target = window(label);
  target.evaluate_script(
      PageEventScript::make(event, payload).value().for_origin(engine_origin(target.committed_origin().page)));
}

NativeWindow GtkBackend::native_window_impl(std::string_view label) const { return window(label).toplevel(); }

GtkWindow* toplevel(const Backend& backend, std::string_view label) {
  return static_cast<GtkWindow*>(backend.native_window(label));
}

}  // namespace kovel::shell::gtk
