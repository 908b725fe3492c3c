/*
 * Carries calls from any thread to the main thread, where the backend's own methods run. A request
 * that names a window is checked against the registry, then acts at once or is posted; a read is
 * posted too, but its caller waits for the answer. Labels are looked up again on arrival, because
 * a window can close while a task is queued. The registry and the timers each have a mutex, and
 * neither is held while an *_impl method or a caller's task runs.
 */
#include "shell/backend.h"

#include <future>
#include <memory>

#include <fmt/format.h>

#include "shell/event_name.h"

namespace kovel::shell {
namespace {

Error no_window(std::string_view label) { return error(fmt::format("no window labelled {}", label)); }

Error loop_gone() { return error("the event loop has ended"); }

Result<void> check_event_name(std::string_view event) {
  if (!is_event_name(event)) return error(fmt::format("invalid event name {}", event));
  return {};
}

}  // namespace

Backend::Backend(std::thread::id main_thread) : main_thread_(main_thread) {}

Backend::~Backend() = default;

// On the main thread true means the task has already run; from another thread it means no more
// than that it is queued.
bool Backend::now_or_posted(Task task) {
  if (!on_main_thread()) return post_impl(std::move(task));
  task();
  return true;
}

// Success from another thread means the act was queued. If the window closes before it arrives,
// the act is dropped and the caller is not told.
Result<void> Backend::request(std::string_view label, Act act) {
  if (!has_window(label)) return no_window(label);
  if (on_main_thread()) {
    act_on(std::string(label), std::move(act));
    return {};
  }
  const bool posted =
      post_impl([this, label = std::string(label), act = std::move(act)]() mutable { act_on(label, std::move(act)); });
  if (!posted) return loop_gone();
  return {};
}

void Backend::act_on(const std::string& label, Act act) {
  if (clearing_ > 0) {
    // The held act goes through act_on again when released, so both the clearing and the window's
    // existence are tested afresh.
    held_back_.push_back([this, label, act = std::move(act)]() mutable { act_on(label, std::move(act)); });
    return;
  }
  // The window may have closed since the request was made.
  if (has_window(label)) act(label);
}

void Backend::clearing_done() {
  if (--clearing_ > 0) return;
  // The list is moved out first because acts may be held back again during the loop. With a clear
  // and then a navigate waiting, the clear raises clearing_ to 1 and the navigate returns to
  // held_back_ until that clear is done.
  auto held = std::move(held_back_);
  held_back_.clear();
  for (auto& act : held) act();
}

template <class T>
Result<T> Backend::from_main_thread(std::function<Result<T>()> answer) const {
  // Waiting here on the main thread would block the very loop that has to run the task.
  if (on_main_thread()) return answer();
  // Shared with the posted task, so the task can still set its answer after a caller has given up
  // waiting.
  auto promised = std::make_shared<std::promise<Result<T>>>();
  std::future<Result<T>> answered = promised->get_future();
  if (!post_impl([promised, answer = std::move(answer)] { promised->set_value(answer()); })) return loop_gone();
  // A loop that ends first never runs the task.
  while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (loop_ended_impl()) return loop_gone();
  }
  try {
    return answered.get();
  } catch (const std::future_error&) {  // dropped unrun by a loop that ended
    return loop_gone();
  }
}

// The label is looked up on the main thread right before the answer, so no window can close in
// between. Reads do not pass through act_on: during a clearing they answer at once, and may show a
// window before its held-back requests have acted.
template <class T>
Result<T> Backend::read(std::string_view label, std::function<T(const std::string& label)> answer) const {
  return from_main_thread<T>([this, label = std::string(label), answer = std::move(answer)]() -> Result<T> {
    if (!has_window(label)) return no_window(label);
    return answer(label);
  });
}

Result<void> Backend::create_window(const WindowSpec& spec) {
  return from_main_thread<void>([this, spec] { return create_here(spec); });
}

Result<void> Backend::create_here(const WindowSpec& spec) {
  {
    std::lock_guard hold(registry_mutex_);
    // Registered first: the new webview reports its address while it is built.
    if (!windows_.try_emplace(spec.label, Registered{spec.address, spec.ends_program_on_close}).second)
      return error(fmt::format("a window labelled {} exists", spec.label));
  }
  // The registry is unlocked here because address_changed takes the same mutex while the webview
  // is built. Other threads can therefore see the label, with the spec's address, before the
  // window is ready.
  auto built = create_window_impl(spec);
  if (!built) {
    std::lock_guard hold(registry_mutex_);
    windows_.erase(spec.label);
  }
  return built;
}

void Backend::address_changed(std::string_view label, std::string address) {
  std::lock_guard hold(registry_mutex_);
  if (const auto found = windows_.find(label); found != windows_.end()) found->second.address = std::move(address);
}

// A second report for the same label finds no entry and returns, so one window asks for the exit
// at most once.
void Backend::window_closed(std::string_view label) {
  bool ends_program = false;
  {
    std::lock_guard hold(registry_mutex_);
    const auto found = windows_.find(label);
    if (found == windows_.end()) return;
    ends_program = found->second.ends_program_on_close;
    windows_.erase(found);
  }
  if (ends_program) static_cast<void>(request_exit(0));
}

bool Backend::has_window(std::string_view label) const {
  std::lock_guard hold(registry_mutex_);
  return windows_.contains(label);
}

Result<std::string> Backend::current_address(std::string_view label) const {
  std::lock_guard hold(registry_mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return no_window(label);
  return found->second.address;
}

// A snapshot in label order, which may be out of date once the lock is released.
std::vector<std::string> Backend::window_labels() const {
  std::lock_guard hold(registry_mutex_);
  std::vector<std::string> labels;
  for (const auto& entry : windows_) labels.push_back(entry.first);
  return labels;
}

Result<void> Backend::window_op(std::string_view label, WindowOp op) {
  return request(label, [this, op](const std::string& label) { window_op_impl(label, op); });
}

Result<void> Backend::set_inner_size(std::string_view label, LogicalSize size) {
  return request(label, [this, size](const std::string& label) { set_inner_size_impl(label, size); });
}

// The address is copied into the act, since the caller's view may be gone by the time a posted act
// runs.
Result<void> Backend::navigate(std::string_view label, std::string_view address) {
  return request(label,
                 [this, address = std::string(address)](const std::string& label) { navigate_impl(label, address); });
}

Result<void> Backend::show_html(std::string_view label, std::string_view html) {
  return request(label, [this, html = std::string(html)](const std::string& label) { show_html_impl(label, html); });
}

Result<void> Backend::evaluate_script(std::string_view label, std::string_view script) {
  return request(
      label, [this, script = std::string(script)](const std::string& label) { evaluate_script_impl(label, script); });
}

Result<void> Backend::clear_browsing_data(std::string_view label, ClearDone done) {
  return request(label, [this, done = std::move(done)](const std::string& label) mutable {
    // Raised before the call, so that a backend which finishes inside it still brings the count
    // back to 0.
    ++clearing_;
    clear_browsing_data_impl(label, [this, done = std::move(done)](Result<void> cleared) {
      // Held-back requests are released first, so any that done makes come after them.
      clearing_done();
      if (done) done(std::move(cleared));
    });
  });
}

Result<WindowState> Backend::window_state(std::string_view label, WindowStateParts parts) const {
  return read<WindowState>(label, [this, parts](const std::string& label) { return window_state_impl(label, parts); });
}

Result<LogicalRect> Backend::webview_bounds(std::string_view label) const {
  return read<LogicalRect>(label, [this](const std::string& label) { return webview_bounds_impl(label); });
}

Result<std::vector<Monitor>> Backend::monitors() const {
  return from_main_thread<std::vector<Monitor>>([this] { return Result<std::vector<Monitor>>(monitors_impl()); });
}

Result<LogicalPosition> Backend::cursor_position() const {
  return from_main_thread<LogicalPosition>([this] { return cursor_position_impl(); });
}

Result<void> Backend::toggle_maximized(std::string_view label) {
  return request(label, [this](const std::string& label) { toggle_maximized_impl(label); });
}

Result<void> Backend::toggle_devtools(std::string_view label) {
  return request(label, [this](const std::string& label) { toggle_devtools_impl(label); });
}

// With an unknown label the handler is not set and the caller gets no sign of it.
void Backend::on_window_event(std::string_view label, std::function<void(WindowEvent)> handler) {
  static_cast<void>(request(
      label, [this, handler = std::move(handler)](const std::string& label) { on_window_event_impl(label, handler); }));
}

void Backend::on_load_failed(std::string_view label, std::function<void(WebErrorStatus)> handler) {
  static_cast<void>(request(
      label, [this, handler = std::move(handler)](const std::string& label) { on_load_failed_impl(label, handler); }));
}

Result<void> Backend::emit_to_all_pages(std::string_view event, const nlohmann::ordered_json& payload) {
  return emit_to_admitted_pages(event, payload, nullptr, Task());
}

// The name is checked on the caller's thread, so a bad one is reported directly. The event is not
// tied to one window and skips act_on, so unlike emit_to_window it is not held back during a
// clearing.
Result<void> Backend::emit_to_admitted_pages(std::string_view event, const nlohmann::ordered_json& payload,
                                             PageFilter admits, Task delivered) {
  if (auto named = check_event_name(event); !named) return named;
  const bool sent = now_or_posted([this, event = std::string(event), payload, admits = std::move(admits),
                                   delivered = std::move(delivered)]() mutable {
    emit_to_pages_impl(event, payload, admits, std::move(delivered));
  });
  if (!sent) return loop_gone();
  return {};
}

Result<void> Backend::emit_to_window(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  if (auto named = check_event_name(event); !named) return named;
  return request(label, [this, event = std::string(event), payload](const std::string& label) {
    emit_to_window_impl(label, event, payload);
  });
}

void Backend::run_on_main_thread(Task task) { static_cast<void>(post_impl(std::move(task))); }

// The task is stored before the timer starts, so timer_due can find it, and the main thread is
// handed the id alone. If the loop is gone the entry is removed again, and the returned id names a
// timer that will not fire.
TimerId Backend::run_after(std::chrono::milliseconds delay, Task task) {
  TimerId timer;
  {
    std::lock_guard hold(timers_mutex_);
    timer = TimerId{++last_timer_};
    timers_.emplace(timer, std::move(task));
  }
  if (!now_or_posted([this, timer, delay] { start_timer_impl(timer, delay); })) static_cast<void>(cancel_timer(timer));
  return timer;
}

bool Backend::cancel_timer(TimerId timer) {
  // Declared before the lock, so it is destroyed after the unlock: a task whose destructor comes
  // back to the timers does not block on this mutex.
  Task cancelled;
  std::lock_guard hold(timers_mutex_);
  const auto found = timers_.find(timer);
  if (found == timers_.end()) return false;
  cancelled = std::move(found->second);
  timers_.erase(found);
  return true;
}

// Whichever of this and cancel_timer removes the entry first wins, so a task runs at most once. It
// runs unlocked and may itself start or cancel timers.
void Backend::timer_due(TimerId timer) {
  Task due;
  {
    std::lock_guard hold(timers_mutex_);
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return;
    due = std::move(found->second);
    timers_.erase(found);
  }
  due();
}

// From another thread true means the request was queued; the backend's own answer is dropped.
bool Backend::request_exit(int code) {
  if (on_main_thread()) return request_exit_impl(code);
  return post_impl([this, code] { static_cast<void>(request_exit_impl(code)); });
}

NativeWindow Backend::native_window(std::string_view label) const {
  if (!on_main_thread() || !has_window(label)) return nullptr;
  return native_window_impl(label);
}

}  // namespace kovel::shell
