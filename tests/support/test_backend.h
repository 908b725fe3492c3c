// An in-process window backend: windows are records, requests are logged, and
// the "main thread" is whoever calls run_posted(). Lets commands, dispatch and
// admission run without a display.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "config/access_table.h"
#include "shell/backend.h"

namespace kovel::testing {

struct EmittedEvent {
  std::string name;
  nlohmann::json payload;
  std::optional<std::string> window = std::nullopt;  // none: every page of every window
};

struct TestWindow {
  shell::WindowSpec spec;
  bool visible = false;
  bool maximized = false;
  bool fullscreen = false;
  bool minimized = false;
  bool focused = false;
  bool above = false;
  bool decorated = true;
  shell::LogicalPosition position{};  // of the content area on the screen
  bool devtools_open = false;
  std::string html;  // the last page shown from text
  std::function<void(shell::WindowEvent)> on_event;
  std::function<void(int)> on_load_failed;
};

class TestBackend final : public shell::Backend {
 public:
  Result<void> create_window(const shell::WindowSpec& spec) override;
  bool has_window(std::string_view label) const override;
  Result<void> window_op(std::string_view label, shell::WindowOp op) override;
  Result<void> set_inner_size(std::string_view label, shell::LogicalSize size) override;
  Result<void> navigate(std::string_view label, std::string_view address) override;
  Result<void> show_html(std::string_view label, std::string_view html) override;
  Result<void> evaluate_script(std::string_view label, std::string_view script) override;
  Result<void> clear_browsing_data(std::string_view label, ClearDone done) override;
  Result<std::string> current_address(std::string_view label) const override;
  std::vector<std::string> window_labels() const override;
  Result<shell::WindowState> window_state(std::string_view label, shell::WindowStateParts parts) const override;
  Result<shell::LogicalRect> webview_bounds(std::string_view label) const override;
  Result<std::vector<shell::Monitor>> monitors() const override;
  Result<shell::LogicalPosition> cursor_position() const override;
  Result<void> toggle_maximized(std::string_view label) override;
  Result<void> toggle_devtools(std::string_view label) override;
  void on_window_event(std::string_view label, std::function<void(shell::WindowEvent)> handler) override;
  void on_load_failed(std::string_view label, std::function<void(int)> handler) override;
  Result<void> emit_to_all_pages(std::string_view event, const nlohmann::ordered_json& payload) override;
  Result<void> emit_to_admitted_pages(std::string_view event, const nlohmann::ordered_json& payload,
                                      shell::PageFilter admits, shell::Task delivered) override;
  Result<void> emit_to_window(std::string_view label, std::string_view event,
                              const nlohmann::json& payload) override;
  void run_on_main_thread(shell::Task task) override;
  bool request_exit(int code) override;

  // The page a call from the window comes from: the address it shows, as if
  // every navigation had committed. None for a window that is gone or an
  // address that does not parse.
  std::optional<config::CallOrigin> calling_page(std::string_view label) const;

  // Runs the tasks posted to the main thread so far.
  void run_posted();
  // "label op" for every request that reached a window, in order.
  std::vector<std::string> requests() const;
  std::vector<EmittedEvent> events() const;
  // How many events of the name have been emitted, without copying them.
  std::size_t event_count(std::string_view name) const;
  // From now on an admitted event counts as delivered only when released,
  // as from a page too busy to run it.
  void hold_deliveries();
  // Delivers the held events and stops holding.
  void release_deliveries();
  std::optional<int> exit_code() const;
  std::optional<TestWindow> window(std::string_view label) const;
  // Makes every later request on the label fail, as a gone window's would.
  void fail_requests(std::string_view label);
  // Makes later clearings of browsing data end with the text; none: succeed.
  void fail_clears(std::optional<std::string> why);
  // Reports a failed load of the window's page, as the web engine would.
  void fail_load(std::string_view label, int web_error_status);
  // The screen as the window system would show it: one 1920×1080 monitor
  // until set.
  void move_window(std::string_view label, shell::LogicalPosition position);
  void set_monitors(std::vector<shell::Monitor> monitors);
  void set_cursor_position(shell::LogicalPosition position);

 private:
  TestWindow* find(std::string_view label);
  Result<void> record(std::string_view label, std::string_view request);

  mutable std::mutex mutex_;
  std::map<std::string, TestWindow, std::less<>> windows_;
  std::vector<std::string> failing_;
  std::optional<std::string> clear_failure_;
  std::vector<std::string> requests_;
  std::vector<EmittedEvent> events_;
  std::map<std::string, std::size_t, std::less<>> event_counts_;
  std::vector<shell::Task> posted_;
  bool holding_deliveries_ = false;
  std::vector<shell::Task> held_deliveries_;
  std::optional<int> exit_code_;
  std::vector<shell::Monitor> monitors_{{"screen", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1, true}};
  shell::LogicalPosition cursor_{};
};

}  // namespace kovel::testing
