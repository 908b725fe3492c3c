// What the shell needs of a window system, and the rules every window system
// follows here. Labels name windows; every public operation may be called
// from any thread: the base class looks the label up, hands the work to the
// main thread in the order it was asked for, holds requests back while
// browsing data is cleared, and builds the errors. A backend (GTK for the
// program, an in-process one for the tests) fills in the protected *_impl
// methods, which run on the main thread only and only for a window that
// exists.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/access_table.h"
#include "shell/task.h"
#include "shell/window_types.h"
#include "util/result.h"

namespace kovel::shell {

class Backend {
 public:
  virtual ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Builds the window on the main thread; from another thread it waits for
  // the main thread's answer. Fails when the label is taken.
  Result<void> create_window(const WindowSpec& spec);
  bool has_window(std::string_view label) const;

  // Requests: from the main thread they act at once; from another thread they
  // are posted to it, in order, and fail only when they cannot be delivered
  // (no such window, or the event loop is gone).
  Result<void> window_op(std::string_view label, WindowOp op);
  Result<void> set_inner_size(std::string_view label, LogicalSize size);
  Result<void> navigate(std::string_view label, std::string_view address);
  // Shows a page made of text, as the offline page is.
  Result<void> show_html(std::string_view label, std::string_view html);
  Result<void> evaluate_script(std::string_view label, std::string_view script);
  // Requests made after it act only once the data is gone; `done` then
  // hears, on the main thread, whether the clearing failed.
  using ClearDone = std::function<void(Result<void>)>;
  Result<void> clear_browsing_data(std::string_view label, ClearDone done);

  // The address the window's webview shows now.
  Result<std::string> current_address(std::string_view label) const;

  // Reads of the window system: on the main thread they answer at once, from
  // another thread they wait for the main thread's answer.
  std::vector<std::string> window_labels() const;
  // Without the geometry, `inner` and `outer` are left empty.
  Result<WindowState> window_state(std::string_view label, WindowStateParts parts) const;
  // The window's webview, placed within the window's content area.
  Result<LogicalRect> webview_bounds(std::string_view label) const;
  Result<std::vector<Monitor>> monitors() const;
  Result<LogicalPosition> cursor_position() const;
  // Requests, as window_op's are.
  Result<void> toggle_maximized(std::string_view label);
  // Opens the web inspector of the window's webview, or closes it when open.
  Result<void> toggle_devtools(std::string_view label);

  // Handlers run on the main thread.
  void on_window_event(std::string_view label, std::function<void(WindowEvent)> handler);
  void on_load_failed(std::string_view label, std::function<void(WebErrorStatus)> handler);

  // Delivers the event to the listeners of that name in every page of every
  // window; the payload keeps the key order it was built with.
  Result<void> emit_to_all_pages(std::string_view event, const nlohmann::ordered_json& payload);
  // The same, to the pages that `admits` lets through, judged on the main
  // thread when the event gets there. `delivered` runs once on the main
  // thread when every such page has run the event (at once when none was let
  // through), so that a sender can wait for slow pages; it never runs when
  // this fails.
  Result<void> emit_to_admitted_pages(std::string_view event, const nlohmann::ordered_json& payload, PageFilter admits,
                                      Task delivered);
  // The same, to the pages of that one window; fails when there is no such window.
  Result<void> emit_to_window(std::string_view label, std::string_view event, const nlohmann::json& payload);

  // Runs the task on a later turn of the main loop; dropped when the loop is gone.
  void run_on_main_thread(Task task);
  // Runs the task on the main thread once the delay has passed, unless
  // cancelled first; a loop that ends first never runs it.
  TimerId run_after(std::chrono::milliseconds delay, Task task);
  // False when the task has run, or is running, or was cancelled.
  bool cancel_timer(TimerId timer);
  // Ends the event loop with the code; false when the loop is already gone.
  bool request_exit(int code);

  // The window under the label as its window system knows it, for the
  // backend's own layer; null when there is none. Main thread only.
  NativeWindow native_window(std::string_view label) const;

 protected:
  // The thread that runs the backend's event loop.
  explicit Backend(std::thread::id main_thread = std::this_thread::get_id());

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // What a backend reports, on the main thread: the address its webview
  // shows now, and that a window is gone (closed by anyone).
  void address_changed(std::string_view label, std::string address);
  void window_closed(std::string_view label);
  // The time of a timer that start_timer_impl started has come.
  void timer_due(TimerId timer);

  // Any thread: queues the task for the main thread, never running it inside
  // this call; tasks queued from one thread run in that order. False, and
  // the task dropped, once the loop has ended.
  virtual bool post_impl(Task task) const = 0;
  // Any thread.
  virtual bool loop_ended_impl() const = 0;

  // Main thread only; the label names a window that exists.
  virtual Result<void> create_window_impl(const WindowSpec& spec) = 0;  // the label is free
  virtual void window_op_impl(std::string_view label, WindowOp op) = 0;
  virtual void set_inner_size_impl(std::string_view label, LogicalSize size) = 0;
  virtual void navigate_impl(std::string_view label, const std::string& address) = 0;
  virtual void show_html_impl(std::string_view label, const std::string& html) = 0;
  virtual void evaluate_script_impl(std::string_view label, const std::string& script) = 0;
  // Clears what every window shares, asked for by the window; `done` runs
  // once, on the main thread.
  virtual void clear_browsing_data_impl(std::string_view label, ClearDone done) = 0;
  virtual WindowState window_state_impl(std::string_view label, WindowStateParts parts) const = 0;
  virtual LogicalRect webview_bounds_impl(std::string_view label) const = 0;
  virtual std::vector<Monitor> monitors_impl() const = 0;
  virtual Result<LogicalPosition> cursor_position_impl() const = 0;
  virtual void toggle_maximized_impl(std::string_view label) = 0;
  virtual void toggle_devtools_impl(std::string_view label) = 0;
  virtual void on_window_event_impl(std::string_view label, std::function<void(WindowEvent)> handler) = 0;
  virtual void on_load_failed_impl(std::string_view label, std::function<void(WebErrorStatus)> handler) = 0;
  // The event name is valid. Every window's page that `admits` lets through
  // (every page when it is empty) runs the event; `delivered` as above.
  virtual void emit_to_pages_impl(std::string_view event, const nlohmann::ordered_json& payload,
                                  const PageFilter& admits, Task delivered) = 0;
  virtual void emit_to_window_impl(std::string_view label, std::string_view event, const nlohmann::json& payload) = 0;
  // Calls timer_due(timer) on the main thread once the delay has passed.
  virtual void start_timer_impl(TimerId timer, std::chrono::milliseconds delay) = 0;
  virtual bool request_exit_impl(int code) = 0;
  virtual NativeWindow native_window_impl(std::string_view label) const = 0;

 private:
  using Act = std::function<void(const std::string& label)>;

  // Acts on the window now on the main thread, or posts the act to it.
  Result<void> request(std::string_view label, Act act);
  // On the main thread: acts on the window when it still exists, or holds
  // the act back while website data is being cleared.
  void act_on(const std::string& label, Act act);
  void clearing_done();
  // Runs the task now on the main thread, else posts it; false when the loop is gone.
  bool now_or_posted(Task task);
  // Runs `answer` on the main thread: at once there, else posted and waited for.
  template <class T>
  Result<T> from_main_thread(std::function<Result<T>()> answer) const;
  // The window's answer, from the main thread.
  template <class T>
  Result<T> read(std::string_view label, std::function<T(const std::string& label)> answer) const;
  Result<void> create_here(const WindowSpec& spec);

  const std::thread::id main_thread_;

  // Each window's current address, by label, for any thread.
  struct Registered {
    std::string address;
    bool ends_program_on_close;
  };
  mutable std::mutex registry_mutex_;
  std::map<std::string, Registered, std::less<>> windows_;

  // Main thread only. Clearing website data finishes later; the requests
  // made meanwhile wait for it, so that a load after a clear never carries
  // what was cleared.
  int clearing_ = 0;
  std::vector<std::function<void()>> held_back_;

  std::mutex timers_mutex_;
  std::uint64_t last_timer_ = 0;
  std::map<TimerId, Task> timers_;
};

}  // namespace kovel::shell
