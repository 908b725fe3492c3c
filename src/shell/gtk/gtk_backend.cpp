#include "shell/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include <chrono>
#include <future>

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

Error no_window(std::string_view label) { return error(fmt::format("no window labelled {}", label)); }

Error loop_gone() { return error("the event loop has ended"); }

// Every window that sets no icon of its own shows the configuration's.
void use_default_window_icon() {
  // The pixels are static: the image only borrows them.
  g_autoptr(GdkPixbuf) icon = gdk_pixbuf_new_from_data(
      config::default_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, config::default_icon_side,
      config::default_icon_side, config::default_icon_side * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
}

}  // namespace

GtkBackend::GtkBackend(const config::AssetProvider& assets, bool global_page_api)
    : main_thread_(std::this_thread::get_id()),
      global_page_api_(global_page_api),
      web_(std::make_unique<WebContext>(assets)) {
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

bool GtkBackend::request_exit(int code) {
  std::lock_guard hold(loop_mutex_);
  if (loop_state_ == LoopState::ended) return false;
  if (quit_requested_) return true;
  quit_requested_ = true;
  exit_code_ = code;
  if (loop_state_ == LoopState::running) post_to_main_context([] { gtk_main_quit(); });
  return true;
}

bool GtkBackend::loop_ended() const {
  std::lock_guard hold(loop_mutex_);
  return loop_state_ == LoopState::ended;
}

bool GtkBackend::post(Task task) const {
  if (loop_ended()) return false;
  post_to_main_context(std::move(task));
  return true;
}

Result<void> GtkBackend::request(std::string_view label, std::function<void(BrowserWindow&)> act) {
  if (on_main_thread()) {
    if (!windows_.contains(label)) return no_window(label);
    act_on(std::string(label), std::move(act));
    return {};
  }
  if (!has_window(label)) return no_window(label);
  const bool posted = post(
      [this, label = std::string(label), act = std::move(act)]() mutable { act_on(label, std::move(act)); });
  if (!posted) return loop_gone();
  return {};
}

void GtkBackend::act_on(const std::string& label, std::function<void(BrowserWindow&)> act) {
  if (clearing_ > 0) {
    held_back_.push_back([this, label, act = std::move(act)]() mutable { act_on(label, std::move(act)); });
    return;
  }
  // The window may have closed since the request was made.
  const auto found = windows_.find(label);
  if (found != windows_.end()) act(*found->second);
}

void GtkBackend::clearing_done() {
  if (--clearing_ > 0) return;
  auto held = std::move(held_back_);
  held_back_.clear();
  for (auto& act : held) act();
}

template <class T>
Result<T> GtkBackend::from_main_thread(std::function<Result<T>()> answer) const {
  if (on_main_thread()) return answer();
  auto promised = std::make_shared<std::promise<Result<T>>>();
  std::future<Result<T>> answered = promised->get_future();
  if (!post([promised, answer = std::move(answer)] { promised->set_value(answer()); })) return loop_gone();
  // A loop that ends first never runs the task.
  while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (loop_ended()) return loop_gone();
  }
  return answered.get();
}

template <class T>
Result<T> GtkBackend::read(std::string_view label, std::function<T(const BrowserWindow&)> answer) const {
  return from_main_thread<T>([this, label = std::string(label), answer = std::move(answer)]() -> Result<T> {
    const auto found = windows_.find(label);
    if (found == windows_.end()) return no_window(label);
    return answer(*found->second);
  });
}

Result<void> GtkBackend::create_window(const WindowSpec& spec) {
  return from_main_thread<void>([this, spec] { return create_here(spec); });
}

Result<void> GtkBackend::create_here(const WindowSpec& spec) {
  if (windows_.contains(spec.label)) return error(fmt::format("a window labelled {} exists", spec.label));
  auto key = new_page_key();
  if (!key) return error(key.error());
  {
    std::lock_guard hold(registry_mutex_);
    addresses_.insert_or_assign(spec.label, spec.address);
  }
  BrowserWindow::Owner owner{
      [this, label = spec.label](std::string address) {
        std::lock_guard hold(registry_mutex_);
        addresses_.insert_or_assign(label, std::move(address));
      },
      [this, label = spec.label] { forget(label); },
  };
  windows_.emplace(spec.label, std::make_unique<BrowserWindow>(spec, std::move(*key), *web_, invoke_, global_page_api_,
                                                               std::move(owner)));
  return {};
}

void GtkBackend::forget(std::string label) {
  {
    std::lock_guard hold(registry_mutex_);
    addresses_.erase(label);
  }
  windows_.erase(label);
  if (label == main_window_label) static_cast<void>(request_exit(0));
}

bool GtkBackend::has_window(std::string_view label) const {
  std::lock_guard hold(registry_mutex_);
  return addresses_.contains(label);
}

Result<std::string> GtkBackend::current_address(std::string_view label) const {
  std::lock_guard hold(registry_mutex_);
  const auto found = addresses_.find(label);
  if (found == addresses_.end()) return no_window(label);
  return found->second;
}

std::vector<std::string> GtkBackend::window_labels() const {
  std::lock_guard hold(registry_mutex_);
  std::vector<std::string> labels;
  for (const auto& entry : addresses_) labels.push_back(entry.first);
  return labels;
}

Result<WindowState> GtkBackend::window_state(std::string_view label, WindowStateParts parts) const {
  return read<WindowState>(label, [parts](const BrowserWindow& window) { return window.state(parts); });
}

Result<LogicalRect> GtkBackend::webview_bounds(std::string_view label) const {
  return read<LogicalRect>(label, [](const BrowserWindow& window) { return window.webview_bounds(); });
}

Result<std::vector<Monitor>> GtkBackend::monitors() const {
  return from_main_thread<std::vector<Monitor>>([] { return Result<std::vector<Monitor>>(display_monitors()); });
}

Result<LogicalPosition> GtkBackend::cursor_position() const {
  return from_main_thread<LogicalPosition>(pointer_position);
}

Result<void> GtkBackend::toggle_maximized(std::string_view label) {
  return request(label, [](BrowserWindow& window) { window.toggle_maximized(); });
}

Result<void> GtkBackend::toggle_devtools(std::string_view label) {
  return request(label, [](BrowserWindow& window) { window.toggle_devtools(); });
}

Result<void> GtkBackend::window_op(std::string_view label, WindowOp op) {
  return request(label, [op](BrowserWindow& window) { window.apply(op); });
}

Result<void> GtkBackend::set_inner_size(std::string_view label, LogicalSize size) {
  return request(label, [size](BrowserWindow& window) { window.set_inner_size(size); });
}

Result<void> GtkBackend::navigate(std::string_view label, std::string_view address) {
  return request(label, [address = std::string(address)](BrowserWindow& window) { window.navigate(address); });
}

Result<void> GtkBackend::show_html(std::string_view label, std::string_view html) {
  return request(label, [html = std::string(html)](BrowserWindow& window) { window.show_html(html); });
}

Result<void> GtkBackend::evaluate_script(std::string_view label, std::string_view script) {
  return request(label, [script = std::string(script)](BrowserWindow& window) { window.evaluate_script(script); });
}

Result<void> GtkBackend::clear_browsing_data(std::string_view label, ClearDone done) {
  // Website data belongs to the context that every window shares.
  return request(label, [this, done = std::move(done)](BrowserWindow&) mutable {
    ++clearing_;
    web_->clear_website_data([this, done = std::move(done)](Result<void> cleared) {
      clearing_done();
      if (done) done(std::move(cleared));
    });
  });
}

void GtkBackend::on_window_event(std::string_view label, std::function<void(WindowEvent)> handler) {
  static_cast<void>(
      request(label, [handler = std::move(handler)](BrowserWindow& window) { window.on_event(handler); }));
}

void GtkBackend::on_load_failed(std::string_view label, std::function<void(int)> handler) {
  static_cast<void>(
      request(label, [handler = std::move(handler)](BrowserWindow& window) { window.on_load_failed(handler); }));
}

Result<void> GtkBackend::emit_to_all_pages(std::string_view event, const nlohmann::ordered_json& payload) {
  auto script = page_event_script(event, payload);
  if (!script) return error(script.error());
  auto deliver = [this, script = std::move(*script)] {
    for (const auto& entry : windows_) entry.second->evaluate_script(script);
  };
  if (on_main_thread()) {
    deliver();
    return {};
  }
  if (!post(std::move(deliver))) return loop_gone();
  return {};
}

Result<void> GtkBackend::emit_to_admitted_pages(std::string_view event, const nlohmann::ordered_json& payload,
                                                PageFilter admits, Task delivered) {
  auto script = page_event_script(event, payload);
  if (!script) return error(script.error());
  auto deliver = [this, script = std::move(*script), admits = std::move(admits),
                  delivered = std::move(delivered)]() mutable {
    // Each page that runs the script holds a share; the last one let go says it was delivered.
    const auto all_ran = std::make_shared<RunWhenReleased>(std::move(delivered));
    for (const auto& entry : windows_) {
      if (admits(entry.first, entry.second->committed_origin()))
        entry.second->evaluate_script(script, all_ran);
    }
  };
  if (on_main_thread()) {
    deliver();
    return {};
  }
  if (!post(std::move(deliver))) return loop_gone();
  return {};
}

Result<void> GtkBackend::emit_to_window(std::string_view label, std::string_view event,
                                        const nlohmann::json& payload) {
  auto script = page_event_script(event, payload);
  if (!script) return error(script.error());
  return request(label, [script = std::move(*script)](BrowserWindow& window) { window.evaluate_script(script); });
}

void GtkBackend::run_on_main_thread(Task task) { post_to_main_context(std::move(task)); }

GtkWindow* GtkBackend::toplevel(std::string_view label) const {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second->toplevel();
}

}  // namespace kovel::shell::gtk
