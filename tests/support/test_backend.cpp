/*
 * Plays a windowing system in memory, so that a shell can run without real windows. TestMainLoop
 * owns a thread that runs posted tasks in order, and TestBackend uses it as the main thread.
 * Requests from the shell change plain window records and are noted as text, and emitted events
 * are noted beside them. A test's own changes go through on_main, while most readers call settle
 * first, so they see the effect of what was queued before. The records are shared between threads
 * under mutex_; the timers and their clock are left to the loop thread. Time moves only in
 * advance.
 */
#include "support/test_backend.h"

#include <future>

#include <fmt/format.h>

namespace kovel::testing {
namespace {

// Gives the word that record() puts after the window's label, so hiding "main" is noted as "main
// hide".
std::string_view op_name(shell::WindowOp op) {
  using shell::WindowOp;
  // There is no default case, which lets the compiler warn about an enumerator without a name; the
  // "?" below is reached only by a value outside the enumeration.
  switch (op) {
    case WindowOp::show:
      return "show";
    case WindowOp::hide:
      return "hide";
    case WindowOp::focus:
      return "focus";
    case WindowOp::close:
      return "close";
    case WindowOp::maximize:
      return "maximize";
    case WindowOp::unmaximize:
      return "unmaximize";
    case WindowOp::minimize:
      return "minimize";
    case WindowOp::enter_fullscreen:
      return "enter_fullscreen";
    case WindowOp::leave_fullscreen:
      return "leave_fullscreen";
    case WindowOp::center:
      return "center";
    case WindowOp::keep_above:
      return "keep_above";
    case WindowOp::stop_keeping_above:
      return "stop_keeping_above";
    case WindowOp::decorate:
      return "decorate";
    case WindowOp::undecorate:
      return "undecorate";
  }
  return "?";
}

// The frame a window manager puts around a decorated window: a title bar
// above the content and a thin border around both.
constexpr double frame_border = 2;
constexpr double title_bar = 28;

// Works out the outer rectangle from the content's. Content at (100, 100) of 800 by 600 gives an
// outer corner at (98, 70), as 100 - 2 - 28 = 70, and a size of 804 by 632. The border counts
// twice in each direction, the title bar once in height.
shell::LogicalRect framed(shell::LogicalRect inner) {
  return {{inner.position.x - frame_border, inner.position.y - frame_border - title_bar},
          {inner.size.width + 2 * frame_border, inner.size.height + 2 * frame_border + title_bar}};
}

}  // namespace

// The thread gets its own shared pointer to the state, so state_ must be built before thread_. The
// id is kept apart because thread_ no longer reports it after a join or detach, and settle and
// stop still compare against it.
TestMainLoop::TestMainLoop() : thread_(run, state_), id_(thread_.get_id()) {}

TestMainLoop::~TestMainLoop() { stop(); }

// Static, with the state held by value, so that a detached thread can finish after the
// TestMainLoop object is gone.
void TestMainLoop::run(std::shared_ptr<State> state) {
  std::unique_lock hold(state->mutex);
  for (;;) {
    state->wake.wait(hold, [&] { return state->stopped || !state->queue.empty(); });
    // Checked before the queue, so once stopped no further task begins, even if some were waiting.
    if (state->stopped) return;
    shell::Task task = std::move(state->queue.front());
    state->queue.pop_front();
    // The task runs unlocked, since it may itself call post, stopped or stop, which lock the same
    // mutex.
    hold.unlock();
    task();
    hold.lock();
  }
}

// Only queues, even on the loop thread, where the task runs after the current one returns. False
// means the loop has stopped and the task will not run.
bool TestMainLoop::post(shell::Task task) const {
  std::lock_guard hold(state_->mutex);
  if (state_->stopped) return false;
  state_->queue.push_back(std::move(task));
  state_->wake.notify_one();
  return true;
}

bool TestMainLoop::stopped() const {
  std::lock_guard hold(state_->mutex);
  return state_->stopped;
}

// Waits until the tasks queued before the call have run, by posting a marker behind them. A task
// that one of them posts after the marker is not waited for: with A, B and the marker queued, a C
// posted by A lands behind the marker.
void TestMainLoop::settle() const {
  // The loop thread would wait here for a marker that only it can run.
  if (std::this_thread::get_id() == id_) return;
  // Shared: a loop that stops drops the task, and its promise, unrun.
  auto ran = std::make_shared<std::promise<void>>();
  std::future<void> done = ran->get_future();
  if (!post([ran] { ran->set_value(); })) return;
  done.wait();
}

// Lets the running task finish and drops the waiting ones. The first call does the work; a later
// one returns at once.
void TestMainLoop::stop() {
  std::deque<shell::Task> dropped;
  {
    std::lock_guard hold(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
    dropped.swap(state_->queue);
    state_->wake.notify_one();
  }
  // Destroyed outside the lock, since what the tasks captured may call back into the loop as it
  // goes.
  dropped.clear();
  // Stopped from one of its own tasks, the thread ends when that task returns.
  if (std::this_thread::get_id() == id_)
    thread_.detach();
  else
    thread_.join();
}

// The loop must be constructed before the Backend base, which is given its thread's id.
TestBackend::TestBackend() : Backend(TestMainLoop::id()) {}

// The windows' records must not go while the loop still runs.
TestBackend::~TestBackend() { stop(); }

bool TestBackend::post_impl(shell::Task task) const { return post(std::move(task)); }

bool TestBackend::loop_ended_impl() const { return stopped(); }

// Runs the task on the loop thread and returns when it is done, so a test sees its change at once
// and in order with the queued work. On that thread it runs directly, as waiting would block it
// for good. If the loop has already stopped, the task is not run. Don't call it from another
// thread with mutex_ held: the tasks here lock it.
void TestBackend::on_main(shell::Task task) {
  if (on_main_thread()) return task();
  auto ran = std::make_shared<std::promise<void>>();
  std::future<void> done = ran->get_future();
  if (!post([ran, task = std::move(task)]() mutable {
        task();
        ran->set_value();
      }))
    return;
  done.wait();
}

// The caller must hold mutex_ and know that the label exists, as the iterator is not checked. The
// reference ends with the window's record.
TestWindow& TestBackend::find(std::string_view label) { return windows_.find(label)->second; }

const TestWindow& TestBackend::find(std::string_view label) const { return windows_.find(label)->second; }

// Needs mutex_ held by the caller, as does record_event.
void TestBackend::record(std::string_view label, std::string_view request) {
  requests_.push_back(fmt::format("{} {}", label, request));
}

// An empty window stands for an event sent without a page filter.
void TestBackend::record_event(std::string_view event, const nlohmann::json& payload,
                               std::optional<std::string> window) {
  events_.push_back({std::string(event), payload, std::move(window)});
  ++event_counts_[std::string(event)];
}

// Copies the starting flags out of the spec; title, address and size go on being read from the
// spec itself. If the label is taken, emplace keeps the earlier record and the result is still
// success.
Result<void> TestBackend::create_window_impl(const shell::WindowSpec& spec) {
  std::lock_guard hold(mutex_);
  TestWindow window{spec};
  window.visible = spec.visible;
  window.maximized = spec.maximized;
  window.focused = spec.focused;
  window.above = spec.always_on_top;
  window.decorated = spec.decorated;
  windows_.emplace(spec.label, std::move(window));
  return {};
}

void TestBackend::window_op_impl(std::string_view label, shell::WindowOp op) {
  {
    std::lock_guard hold(mutex_);
    record(label, op_name(op));
    TestWindow& window = find(label);
    using shell::WindowOp;
    switch (op) {
      case WindowOp::show:
        window.visible = true;
        break;
      case WindowOp::hide:
        window.visible = false;
        break;
      case WindowOp::focus:
        // Other windows keep their flag, so several can be focused at a time.
        window.focused = true;
        break;
      case WindowOp::close:
        // The reference `window` dangles from here on, so nothing may use it after the switch.
        windows_.erase(windows_.find(label));
        break;
      case WindowOp::maximize:
        window.maximized = true;
        break;
      case WindowOp::unmaximize:
        window.maximized = false;
        break;
      case WindowOp::minimize:
        // No other case resets this, not even show or focus.
        window.minimized = true;
        break;
      case WindowOp::enter_fullscreen:
        window.fullscreen = true;
        break;
      case WindowOp::leave_fullscreen:
        window.fullscreen = false;
        break;
      // Only noted as a request; the position stays.
      case WindowOp::center:
        break;
      case WindowOp::keep_above:
        window.above = true;
        break;
      case WindowOp::stop_keeping_above:
        window.above = false;
        break;
      case WindowOp::decorate:
        window.decorated = true;
        break;
      case WindowOp::undecorate:
        window.decorated = false;
        break;
    }
  }
  // Called after the lock is released, so that code it reaches can use methods that take mutex_.
  if (op == shell::WindowOp::close) window_closed(label);
}

void TestBackend::set_inner_size_impl(std::string_view label, shell::LogicalSize size) {
  std::lock_guard hold(mutex_);
  record(label, fmt::format("size {}x{}", size.width, size.height));
  // The spec's size serves as the current one: window_state_impl and webview_bounds_impl read it.
  find(label).spec.inner_size = size;
}

void TestBackend::navigate_impl(std::string_view label, const std::string& address) {
  {
    std::lock_guard hold(mutex_);
    record(label, fmt::format("navigate {}", address));
    find(label).spec.address = address;
  }
  address_changed(label, address);
}

void TestBackend::show_html_impl(std::string_view label, const std::string& html) {
  std::lock_guard hold(mutex_);
  record(label, "show_html");
  find(label).html = html;
}

// Notes that a script was sent, but neither runs it nor keeps its text.
void TestBackend::evaluate_script_impl(std::string_view label, const std::string&) {
  std::lock_guard hold(mutex_);
  record(label, "evaluate_script");
}

void TestBackend::clear_browsing_data_impl(std::string_view label, ClearDone done) {
  Result<void> cleared;
  {
    std::lock_guard hold(mutex_);
    record(label, "clear_browsing_data");
    // The outcome is settled when the clear is asked for, so a later fail_clears does not alter
    // one that is held back.
    if (clear_failure_) cleared = error(*clear_failure_);
    if (clears_.holding) {
      clears_.tasks.push_back(
          [done = std::move(done), cleared = std::move(cleared)]() mutable { done(std::move(cleared)); });
      return;
    }
  }
  // Runs without the lock, as the callback may call the backend again.
  done(std::move(cleared));
}

void TestBackend::hold(HeldBack& work) {
  on_main([this, &work] {
    std::lock_guard hold(mutex_);
    work.holding = true;
  });
}

// Runs the held tasks in the order they came, on the loop thread. Holding is off and the list
// swapped out before the first runs, so a task may start new work, which then completes at once,
// or hold again without disturbing this round.
void TestBackend::release(HeldBack& work) {
  on_main([this, &work] {
    std::vector<shell::Task> held;
    {
      std::lock_guard hold(mutex_);
      work.holding = false;
      held.swap(work.tasks);
    }
    for (shell::Task& task : held) task();
  });
}

void TestBackend::hold_clears() { hold(clears_); }

void TestBackend::finish_clears() { release(clears_); }

// Settles first, so that a navigation still in the queue counts. Gives nothing when the window has
// no current address or the address does not parse.
std::optional<config::CallOrigin> TestBackend::calling_page(std::string_view label) const {
  settle();
  const auto address = current_address(label);
  if (!address) return std::nullopt;
  auto page = url::parse(*address);
  if (!page) return std::nullopt;
  return config::call_origin_of(std::move(page).value());
}

shell::WindowState TestBackend::window_state_impl(std::string_view label, shell::WindowStateParts parts) const {
  std::lock_guard hold(mutex_);
  const TestWindow& window = find(label);
  shell::WindowState state;
  // Without this part, inner and outer keep their default values. Being maximized or fullscreen
  // does not change the geometry.
  if (parts == shell::WindowStateParts::flags_and_geometry) {
    state.inner = {window.position, window.spec.inner_size};
    state.outer = window.decorated ? framed(state.inner) : state.inner;
  }
  state.fullscreen = window.fullscreen;
  state.minimized = window.minimized;
  state.maximized = window.maximized;
  state.focused = window.focused;
  state.decorated = window.decorated;
  state.resizable = window.spec.resizable;
  state.maximizable = window.spec.resizable;
  state.visible = window.visible;
  state.always_on_top = window.above;
  state.title = window.spec.title;
  return state;
}

shell::LogicalRect TestBackend::webview_bounds_impl(std::string_view label) const {
  std::lock_guard hold(mutex_);
  return shell::LogicalRect{{0, 0}, find(label).spec.inner_size};
}

std::vector<shell::Monitor> TestBackend::monitors_impl() const {
  std::lock_guard hold(mutex_);
  return monitors_;
}

Result<shell::LogicalPosition> TestBackend::cursor_position_impl() const {
  std::lock_guard hold(mutex_);
  return cursor_;
}

void TestBackend::toggle_maximized_impl(std::string_view label) {
  std::lock_guard hold(mutex_);
  // Noted under its own name, so requests() tells a toggle from a maximize or unmaximize.
  record(label, "toggle_maximized");
  find(label).maximized = !find(label).maximized;
}

void TestBackend::toggle_devtools_impl(std::string_view label) {
  std::lock_guard hold(mutex_);
  record(label, "toggle_devtools");
  find(label).devtools_open = !find(label).devtools_open;
}

// Changes the position without calling the window's event handler; an unknown label is ignored.
void TestBackend::move_window(std::string_view label, shell::LogicalPosition position) {
  on_main([this, label = std::string(label), position] {
    std::lock_guard hold(mutex_);
    if (windows_.contains(label)) find(label).position = position;
  });
}

void TestBackend::set_monitors(std::vector<shell::Monitor> monitors) {
  on_main([this, monitors = std::move(monitors)]() mutable {
    std::lock_guard hold(mutex_);
    monitors_ = std::move(monitors);
  });
}

void TestBackend::set_cursor_position(shell::LogicalPosition position) {
  on_main([this, position] {
    std::lock_guard hold(mutex_);
    cursor_ = position;
  });
}

void TestBackend::on_window_event_impl(std::string_view label, std::function<void(shell::WindowEvent)> handler) {
  std::lock_guard hold(mutex_);
  // Replaces any earlier handler. It is part of the record that window() copies out.
  find(label).on_event = std::move(handler);
}

void TestBackend::on_load_failed_impl(std::string_view label, std::function<void(shell::WebErrorStatus)> handler) {
  std::lock_guard hold(mutex_);
  find(label).on_load_failed = std::move(handler);
}

void TestBackend::fail_load(std::string_view label, shell::WebErrorStatus status) {
  on_main([this, label = std::string(label), status] {
    std::function<void(shell::WebErrorStatus)> handler;
    {
      std::lock_guard hold(mutex_);
      // Copied under the lock and called after it, since a handler may well navigate or show a
      // page, and both lock mutex_.
      if (windows_.contains(label)) handler = find(label).on_load_failed;
    }
    if (handler) handler(status);
  });
}

// Removes the window as a close does, but notes no request, because the shell did not ask for it.
void TestBackend::fail_requests(std::string_view label) {
  on_main([this, label = std::string(label)] {
    {
      std::lock_guard hold(mutex_);
      windows_.erase(label);
    }
    window_closed(label);
  });
}

// Applies to clears asked for from now on; an empty value lets them succeed again.
void TestBackend::fail_clears(std::optional<std::string> why) {
  on_main([this, why = std::move(why)]() mutable {
    std::lock_guard hold(mutex_);
    clear_failure_ = std::move(why);
  });
}

// Without a filter the event is noted once, with no window; with one, once for each admitted
// window. Two admitted pages thus raise event_count by 2, an unfiltered emit by 1.
void TestBackend::emit_to_pages_impl(std::string_view event, const nlohmann::ordered_json& payload,
                                     const shell::PageFilter& admits, shell::Task delivered) {
  if (!admits) {
    std::lock_guard hold(mutex_);
    record_event(event, payload, std::nullopt);
  } else {
    // The lock is taken afresh for each record and not held while the filter runs.
    for (const std::string& label : window_labels()) {
      const auto page = calling_page(label);
      if (!page || !admits(label, *page)) continue;
      std::lock_guard hold(mutex_);
      record_event(event, payload, label);
    }
  }
  if (!delivered) return;
  {
    std::lock_guard hold(mutex_);
    // Only the delivered notice is held back; the event itself is already noted.
    if (deliveries_.holding) {
      deliveries_.tasks.push_back(std::move(delivered));
      return;
    }
  }
  delivered();
}

std::size_t TestBackend::event_count(std::string_view name) const {
  settle();
  std::lock_guard hold(mutex_);
  const auto found = event_counts_.find(name);
  return found == event_counts_.end() ? 0 : found->second;
}

void TestBackend::hold_deliveries() { hold(deliveries_); }

void TestBackend::release_deliveries() { release(deliveries_); }

// Shows up twice: among the requests as "emit" with the event's name, and among the events with
// its window.
void TestBackend::emit_to_window_impl(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  std::lock_guard hold(mutex_);
  record(label, fmt::format("emit {}", event));
  record_event(event, payload, std::string(label));
}

// Takes no lock: timers_ and now_ belong to the loop thread, where advance uses them, so this must
// run there too.
void TestBackend::start_timer_impl(shell::TimerId timer, std::chrono::milliseconds delay) {
  timers_.emplace(now_ + delay, timer);
}

void TestBackend::advance(std::chrono::milliseconds by) {
  on_main([this, by] {
    const auto until = now_ + by;
    // Starts again from the earliest timer each round, because timer_due may start new ones. With
    // the clock at 0, advance(100) and a timer that restarts itself every 30 ms, it fires at 30,
    // 60 and 90, and the next is left for 120.
    for (auto next = timers_.begin(); next != timers_.end() && next->first <= until; next = timers_.begin()) {
      // The clock stands at the due time while the timer fires, so a delay started there counts
      // from that moment and not from the end of the step.
      now_ = next->first;
      const shell::TimerId timer = next->second;
      // Erased before it fires, as timer_due may change timers_.
      timers_.erase(next);
      timer_due(timer);
    }
    now_ = until;
  });
}

// Keeps the latest code and leaves the loop running, so a test can go on asking.
bool TestBackend::request_exit_impl(int code) {
  std::lock_guard hold(mutex_);
  exit_code_ = code;
  return true;
}

shell::NativeWindow TestBackend::native_window_impl(std::string_view) const { return nullptr; }

std::vector<std::string> TestBackend::requests() const {
  // Settling comes before locking: queued tasks need mutex_, and waiting for them with it held
  // would never end.
  settle();
  std::lock_guard hold(mutex_);
  return requests_;
}

std::vector<EmittedEvent> TestBackend::events() const {
  settle();
  std::lock_guard hold(mutex_);
  return events_;
}

std::optional<int> TestBackend::exit_code() const {
  settle();
  std::lock_guard hold(mutex_);
  return exit_code_;
}

// A copy, so later changes don't show in it; empty once the window is closed.
std::optional<TestWindow> TestBackend::window(std::string_view label) const {
  settle();
  std::lock_guard hold(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kovel::testing
