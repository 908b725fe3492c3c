// The shell's windows on GTK 3, each with one WebKitGTK 4.1 webview. The
// backend is made, and its event loop run, on the thread that initialised
// GTK: that thread is the shell's main thread. Requests from other threads
// are posted to it in order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/assets.h"
#include "shell/backend.h"
#include "shell/gtk/invoke_message.h"

// As GTK declares it, so that this header needs none of GTK.
typedef struct _GtkWindow GtkWindow;  // NOLINT(bugprone-reserved-identifier): GTK's own name

namespace kovel::shell::gtk {

class BrowserWindow;
class WebContext;

class GtkBackend final : public Backend {
 public:
  // After gtk_init; the provider serves the local pages and must outlive the
  // backend. The switch is the configuration's global page API switch.
  explicit GtkBackend(const config::AssetProvider& assets, bool global_page_api = true);
  ~GtkBackend() override;

  // Where every page call goes; set once, on the main thread, before the
  // first call. Calls that come earlier are rejected.
  void set_invoke_handler(InvokeHandler handler);
  // Runs the event loop until request_exit, or until a window that ends the
  // program closes, and gives the exit code.
  int run_event_loop();

 private:
  enum class LoopState { not_started, running, ended };

  bool post_impl(Task task) const override;
  bool loop_ended_impl() const override;
  Result<void> create_window_impl(const WindowSpec& spec) override;
  void window_op_impl(std::string_view label, WindowOp op) override;
  void set_inner_size_impl(std::string_view label, LogicalSize size) override;
  void navigate_impl(std::string_view label, const std::string& address) override;
  void show_html_impl(std::string_view label, const std::string& html) override;
  void evaluate_script_impl(std::string_view label, const std::string& script) override;
  void clear_browsing_data_impl(std::string_view label, ClearDone done) override;
  WindowState window_state_impl(std::string_view label, WindowStateParts parts) const override;
  LogicalRect webview_bounds_impl(std::string_view label) const override;
  std::vector<Monitor> monitors_impl() const override;
  Result<LogicalPosition> cursor_position_impl() const override;
  void toggle_maximized_impl(std::string_view label) override;
  void toggle_devtools_impl(std::string_view label) override;
  void on_window_event_impl(std::string_view label, std::function<void(WindowEvent)> handler) override;
  void on_load_failed_impl(std::string_view label, std::function<void(WebErrorStatus)> handler) override;
  void emit_to_pages_impl(std::string_view event, const nlohmann::ordered_json& payload, const PageFilter& admits,
                          Task delivered) override;
  void emit_to_window_impl(std::string_view label, std::string_view event, const nlohmann::json& payload) override;
  void start_timer_impl(TimerId timer, std::chrono::milliseconds delay) override;
  bool request_exit_impl(int code) override;
  NativeWindow native_window_impl(std::string_view label) const override;

  BrowserWindow& window(std::string_view label) const;
  void forget(const std::string& label);
  static int on_timer(void* data);

  const bool global_page_api_;
  std::unique_ptr<WebContext> web_;
  InvokeHandler invoke_;
  // Main thread only.
  std::map<std::string, std::unique_ptr<BrowserWindow>, std::less<>> windows_;
  // The main context's sources of the timers not yet due.
  std::set<unsigned> timer_sources_;

  mutable std::mutex loop_mutex_;
  LoopState loop_state_ = LoopState::not_started;
  bool quit_requested_ = false;
  std::optional<int> exit_code_;
};

// The GTK window under the label; null when there is none. Main thread only.
GtkWindow* toplevel(const Backend& backend, std::string_view label);

}  // namespace kovel::shell::gtk
