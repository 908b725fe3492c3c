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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/assets.h"
#include "shell/backend.h"
#include "shell/gtk/invoke_message.h"

// As GTK declares it, so that this header needs none of GTK.
typedef struct _GtkWindow GtkWindow;

namespace kovel::shell::gtk {

class BrowserWindow;
class WebContext;

// Closing the window with this label ends the event loop with code 0.
inline constexpr std::string_view main_window_label = "main";

class GtkBackend final : public Backend {
 public:
  // After gtk_init; the provider serves the local pages and must outlive the
  // backend. The switch is the configuration's global page API switch.
  explicit GtkBackend(const config::AssetProvider& assets, bool global_page_api = true);
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  // Where every page call goes; set once, on the main thread, before the
  // first call. Calls that come earlier are rejected.
  void set_invoke_handler(InvokeHandler handler);
  // Runs the event loop until request_exit, or until the main window closes,
  // and gives the exit code.
  int run_event_loop();

  Result<void> create_window(const WindowSpec& spec) override;
  bool has_window(std::string_view label) const override;
  Result<void> window_op(std::string_view label, WindowOp op) override;
  Result<void> set_inner_size(std::string_view label, LogicalSize size) override;
  Result<void> navigate(std::string_view label, std::string_view address) override;
  Result<void> show_html(std::string_view label, std::string_view html) override;
  Result<void> evaluate_script(std::string_view label, std::string_view script) override;
  Result<void> clear_browsing_data(std::string_view label, ClearDone done) override;
  Result<std::string> current_address(std::string_view label) const override;
  std::vector<std::string> window_labels() const override;
  Result<WindowState> window_state(std::string_view label, WindowStateParts parts) const override;
  Result<LogicalRect> webview_bounds(std::string_view label) const override;
  Result<std::vector<Monitor>> monitors() const override;
  Result<LogicalPosition> cursor_position() const override;
  Result<void> toggle_maximized(std::string_view label) override;
  Result<void> toggle_devtools(std::string_view label) override;
  void on_window_event(std::string_view label, std::function<void(WindowEvent)> handler) override;
  void on_load_failed(std::string_view label, std::function<void(int web_error_status)> handler) override;
  Result<void> emit_to_all_pages(std::string_view event, const nlohmann::ordered_json& payload) override;
  Result<void> emit_to_admitted_pages(std::string_view event, const nlohmann::ordered_json& payload,
                                      PageFilter admits, Task delivered) override;
  Result<void> emit_to_window(std::string_view label, std::string_view event,
                              const nlohmann::json& payload) override;
  void run_on_main_thread(Task task) override;
  bool request_exit(int code) override;

  // The GTK window under the label, for the menus that built-in commands
  // put in it; null when there is none. Main thread only.
  GtkWindow* toplevel(std::string_view label) const;

 private:
  enum class LoopState { not_started, running, ended };

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  bool loop_ended() const;
  // Queues the task unless the loop has ended.
  bool post(Task task) const;
  // Acts on the window now on the main thread, or posts the act to it.
  Result<void> request(std::string_view label, std::function<void(BrowserWindow&)> act);
  // On the main thread: acts on the window when it still exists, or holds
  // the act back while website data is being cleared.
  void act_on(const std::string& label, std::function<void(BrowserWindow&)> act);
  void clearing_done();
  // Runs `answer` on the main thread: at once there, else posted and waited for.
  template <class T>
  Result<T> from_main_thread(std::function<Result<T>()> answer) const;
  // The window's answer, from the main thread.
  template <class T>
  Result<T> read(std::string_view label, std::function<T(const BrowserWindow&)> answer) const;
  Result<void> create_here(const WindowSpec& spec);
  void forget(std::string label);
  void quit_loop();

  const std::thread::id main_thread_;
  const bool global_page_api_;
  std::unique_ptr<WebContext> web_;
  InvokeHandler invoke_;
  // Main thread only.
  std::map<std::string, std::unique_ptr<BrowserWindow>, std::less<>> windows_;
  // Clearing website data finishes later; the requests made meanwhile wait
  // for it, so that a load after a clear never carries what was cleared.
  int clearing_ = 0;
  std::vector<std::function<void()>> held_back_;

  // Each window's current address, by label, for any thread.
  mutable std::mutex registry_mutex_;
  std::map<std::string, std::string, std::less<>> addresses_;

  mutable std::mutex loop_mutex_;
  LoopState loop_state_ = LoopState::not_started;
  bool quit_requested_ = false;
  std::optional<int> exit_code_;
};

}  // namespace kovel::shell::gtk
