// An in-process window backend: windows are records and requests are logged.
// Its main thread is a thread of its own that runs what is posted to it, so
// that calls from the test's thread and from the shell's tasks meet the
// backend's ordering rules as they do on a display. Its timers wait for a
// clock that only advance() moves. Lets commands, dispatch and admission run
// without a display.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
  std::function<void(shell::WebErrorStatus)> on_load_failed;
};

// The thread that stands for the main thread: it runs posted tasks in order
// until it is stopped. Its state is shared with the thread, so that it may
// stop from inside one of its own tasks.
class TestMainLoop {
 public:
  TestMainLoop();
  ~TestMainLoop();
  TestMainLoop(const TestMainLoop&) = delete;
  TestMainLoop& operator=(const TestMainLoop&) = delete;

  std::thread::id id() const { return id_; }
  // False, and the task dropped, once stopped.
  bool post(shell::Task task) const;
  bool stopped() const;
  // Waits until the tasks posted so far have run (at once on the loop's own thread).
  void settle() const;
  // Drops the tasks still waiting and ends the thread.
  void stop();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<shell::Task> queue;
    bool stopped = false;
  };
  static void run(std::shared_ptr<State> state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
  std::thread::id id_;
};

class TestBackend final : private TestMainLoop, public shell::Backend {
 public:
  TestBackend();
  ~TestBackend() override;

  // The page a call from the window comes from: the address it shows, as if
  // every navigation had committed. None for a window that is gone or an
  // address that does not parse.
  std::optional<config::CallOrigin> calling_page(std::string_view label) const;

  // What the test reads waits first for the requests made so far.
  // "label op" for every request that reached a window, in order.
  std::vector<std::string> requests() const;
  std::vector<EmittedEvent> events() const;
  // How many events of the name have been emitted, without copying them.
  std::size_t event_count(std::string_view name) const;
  std::optional<int> exit_code() const;
  std::optional<TestWindow> window(std::string_view label) const;
  // Waits until what was posted to the main thread so far has run.
  void settle() const { TestMainLoop::settle(); }

  // From now on an admitted event counts as delivered only when released,
  // as from a page too busy to run it.
  void hold_deliveries();
  // Delivers the held events and stops holding.
  void release_deliveries();
  // The window goes, unseen by its callers: every later request on the
  // label fails, as a gone window's would.
  void fail_requests(std::string_view label);
  // Makes later clearings of browsing data end with the text; none: succeed.
  void fail_clears(std::optional<std::string> why);
  // From now on a clearing of browsing data ends only when finished, as the
  // web engine's does, some turns of the loop later.
  void hold_clears();
  // Ends the held clearings and stops holding.
  void finish_clears();
  // Reports a failed load of the window's page, as the web engine would.
  void fail_load(std::string_view label, shell::WebErrorStatus status);
  // The screen as the window system would show it: one 1920×1080 monitor
  // until set.
  void move_window(std::string_view label, shell::LogicalPosition position);
  void set_monitors(std::vector<shell::Monitor> monitors);
  void set_cursor_position(shell::LogicalPosition position);
  // Moves the timers' clock on, running each timer that falls due on the
  // way, in the order of its time, and waits for them.
  void advance(std::chrono::milliseconds by);

 private:
  bool post_impl(shell::Task task) const override;
  bool loop_ended_impl() const override;
  Result<void> create_window_impl(const shell::WindowSpec& spec) override;
  void window_op_impl(std::string_view label, shell::WindowOp op) override;
  void set_inner_size_impl(std::string_view label, shell::LogicalSize size) override;
  void navigate_impl(std::string_view label, const std::string& address) override;
  void show_html_impl(std::string_view label, const std::string& html) override;
  void evaluate_script_impl(std::string_view label, const std::string& script) override;
  void clear_browsing_data_impl(std::string_view label, ClearDone done) override;
  shell::WindowState window_state_impl(std::string_view label, shell::WindowStateParts parts) const override;
  shell::LogicalRect webview_bounds_impl(std::string_view label) const override;
  std::vector<shell::Monitor> monitors_impl() const override;
  Result<shell::LogicalPosition> cursor_position_impl() const override;
  void toggle_maximized_impl(std::string_view label) override;
  void toggle_devtools_impl(std::string_view label) override;
  void on_window_event_impl(std::string_view label, std::function<void(shell::WindowEvent)> handler) override;
  void on_load_failed_impl(std::string_view label, std::function<void(shell::WebErrorStatus)> handler) override;
  void emit_to_pages_impl(std::string_view event, const nlohmann::ordered_json& payload,
                          const shell::PageFilter& admits, shell::Task delivered) override;
  void emit_to_window_impl(std::string_view label, std::string_view event, const nlohmann::json& payload) override;
  void start_timer_impl(shell::TimerId timer, std::chrono::milliseconds delay) override;
  bool request_exit_impl(int code) override;
  shell::NativeWindow native_window_impl(std::string_view label) const override;

  TestWindow& find(std::string_view label);
  const TestWindow& find(std::string_view label) const;
  void record(std::string_view label, std::string_view request);
  void record_event(std::string_view event, const nlohmann::json& payload, std::optional<std::string> window);
  // Runs the task on the main thread and waits for it.
  void on_main(shell::Task task);

  // Work that a test keeps waiting until it lets it go.
  struct HeldBack {
    bool holding = false;
    std::vector<shell::Task> tasks;
  };
  void hold(HeldBack& work);
  // Runs what was held, on the main thread.
  void release(HeldBack& work);

  // Main thread only, but for what the test reads once settled, under the lock.
  mutable std::mutex mutex_;
  std::map<std::string, TestWindow, std::less<>> windows_;
  std::optional<std::string> clear_failure_;
  HeldBack clears_;
  std::vector<std::string> requests_;
  std::vector<EmittedEvent> events_;
  std::map<std::string, std::size_t, std::less<>> event_counts_;
  HeldBack deliveries_;
  std::optional<int> exit_code_;
  std::vector<shell::Monitor> monitors_{{"screen", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1, true}};
  shell::LogicalPosition cursor_{};
  std::chrono::milliseconds now_{0};
  std::multimap<std::chrono::milliseconds, shell::TimerId> timers_;
};

}  // namespace kovel::testing
