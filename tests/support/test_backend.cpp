#include "support/test_backend.h"

#include <algorithm>

#include <fmt/format.h>

namespace kovel::testing {
namespace {

std::string_view op_name(shell::WindowOp op) {
  using shell::WindowOp;
  switch (op) {
    case WindowOp::show: return "show";
    case WindowOp::hide: return "hide";
    case WindowOp::focus: return "focus";
    case WindowOp::close: return "close";
    case WindowOp::maximize: return "maximize";
    case WindowOp::unmaximize: return "unmaximize";
    case WindowOp::minimize: return "minimize";
    case WindowOp::enter_fullscreen: return "enter_fullscreen";
    case WindowOp::leave_fullscreen: return "leave_fullscreen";
    case WindowOp::center: return "center";
    case WindowOp::keep_above: return "keep_above";
    case WindowOp::stop_keeping_above: return "stop_keeping_above";
    case WindowOp::decorate: return "decorate";
    case WindowOp::undecorate: return "undecorate";
  }
  return "?";
}

// The frame a window manager puts around a decorated window: a title bar
// above the content and a thin border around both.
constexpr double frame_border = 2;
constexpr double title_bar = 28;

shell::LogicalRect framed(shell::LogicalRect inner) {
  return {{inner.position.x - frame_border, inner.position.y - frame_border - title_bar},
          {inner.size.width + 2 * frame_border, inner.size.height + 2 * frame_border + title_bar}};
}

}  // namespace

TestWindow* TestBackend::find(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : &found->second;
}

Result<void> TestBackend::record(std::string_view label, std::string_view request) {
  if (!find(label) || std::find(failing_.begin(), failing_.end(), label) != failing_.end())
    return error(fmt::format("no window labelled {}", label));
  requests_.push_back(fmt::format("{} {}", label, request));
  return {};
}

Result<void> TestBackend::create_window(const shell::WindowSpec& spec) {
  std::lock_guard hold(mutex_);
  if (find(spec.label)) return error(fmt::format("a window labelled {} exists", spec.label));
  TestWindow window{spec};
  window.visible = spec.visible;
  window.maximized = spec.maximized;
  window.focused = spec.focused;
  window.above = spec.always_on_top;
  window.decorated = spec.decorated;
  windows_.emplace(spec.label, std::move(window));
  return {};
}

bool TestBackend::has_window(std::string_view label) const {
  std::lock_guard hold(mutex_);
  return windows_.contains(label);
}

Result<void> TestBackend::window_op(std::string_view label, shell::WindowOp op) {
  std::lock_guard hold(mutex_);
  auto recorded = record(label, op_name(op));
  if (!recorded) return recorded;
  TestWindow& window = *find(label);
  using shell::WindowOp;
  switch (op) {
    case WindowOp::show: window.visible = true; break;
    case WindowOp::hide: window.visible = false; break;
    case WindowOp::focus: window.focused = true; break;
    case WindowOp::close: windows_.erase(windows_.find(label)); break;
    case WindowOp::maximize: window.maximized = true; break;
    case WindowOp::unmaximize: window.maximized = false; break;
    case WindowOp::minimize: window.minimized = true; break;
    case WindowOp::enter_fullscreen: window.fullscreen = true; break;
    case WindowOp::leave_fullscreen: window.fullscreen = false; break;
    case WindowOp::center: break;
    case WindowOp::keep_above: window.above = true; break;
    case WindowOp::stop_keeping_above: window.above = false; break;
    case WindowOp::decorate: window.decorated = true; break;
    case WindowOp::undecorate: window.decorated = false; break;
  }
  return {};
}

Result<void> TestBackend::set_inner_size(std::string_view label, shell::LogicalSize size) {
  std::lock_guard hold(mutex_);
  auto recorded = record(label, fmt::format("size {}x{}", size.width, size.height));
  if (recorded) find(label)->spec.inner_size = size;
  return recorded;
}

Result<void> TestBackend::navigate(std::string_view label, std::string_view address) {
  std::lock_guard hold(mutex_);
  auto recorded = record(label, fmt::format("navigate {}", address));
  if (recorded) find(label)->spec.address = address;
  return recorded;
}

Result<void> TestBackend::show_html(std::string_view label, std::string_view html) {
  std::lock_guard hold(mutex_);
  auto recorded = record(label, "show_html");
  if (recorded) find(label)->html = html;
  return recorded;
}

Result<void> TestBackend::evaluate_script(std::string_view label, std::string_view) {
  std::lock_guard hold(mutex_);
  return record(label, "evaluate_script");
}

Result<void> TestBackend::clear_browsing_data(std::string_view label, ClearDone done) {
  Result<void> cleared;
  {
    std::lock_guard hold(mutex_);
    if (auto recorded = record(label, "clear_browsing_data"); !recorded) return recorded;
    if (clear_failure_) cleared = error(*clear_failure_);
  }
  if (done) done(std::move(cleared));
  return {};
}

Result<std::string> TestBackend::current_address(std::string_view label) const {
  std::lock_guard hold(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return error(fmt::format("no window labelled {}", label));
  return found->second.spec.address;
}

std::optional<config::CallOrigin> TestBackend::calling_page(std::string_view label) const {
  const auto address = current_address(label);
  if (!address) return std::nullopt;
  auto page = url::parse(*address);
  if (!page) return std::nullopt;
  return config::call_origin_of(std::move(page).value());
}

std::vector<std::string> TestBackend::window_labels() const {
  std::lock_guard hold(mutex_);
  std::vector<std::string> labels;
  for (const auto& entry : windows_) labels.push_back(entry.first);
  return labels;
}

Result<shell::WindowState> TestBackend::window_state(std::string_view label, shell::WindowStateParts parts) const {
  std::lock_guard hold(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return error(fmt::format("no window labelled {}", label));
  const TestWindow& window = found->second;
  shell::WindowState state;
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

Result<shell::LogicalRect> TestBackend::webview_bounds(std::string_view label) const {
  std::lock_guard hold(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return error(fmt::format("no window labelled {}", label));
  return shell::LogicalRect{{0, 0}, found->second.spec.inner_size};
}

Result<std::vector<shell::Monitor>> TestBackend::monitors() const {
  std::lock_guard hold(mutex_);
  return monitors_;
}

Result<shell::LogicalPosition> TestBackend::cursor_position() const {
  std::lock_guard hold(mutex_);
  return cursor_;
}

Result<void> TestBackend::toggle_maximized(std::string_view label) {
  std::lock_guard hold(mutex_);
  auto recorded = record(label, "toggle_maximized");
  if (recorded) find(label)->maximized = !find(label)->maximized;
  return recorded;
}

Result<void> TestBackend::toggle_devtools(std::string_view label) {
  std::lock_guard hold(mutex_);
  auto recorded = record(label, "toggle_devtools");
  if (recorded) find(label)->devtools_open = !find(label)->devtools_open;
  return recorded;
}

void TestBackend::move_window(std::string_view label, shell::LogicalPosition position) {
  std::lock_guard hold(mutex_);
  if (TestWindow* window = find(label)) window->position = position;
}

void TestBackend::set_monitors(std::vector<shell::Monitor> monitors) {
  std::lock_guard hold(mutex_);
  monitors_ = std::move(monitors);
}

void TestBackend::set_cursor_position(shell::LogicalPosition position) {
  std::lock_guard hold(mutex_);
  cursor_ = position;
}

void TestBackend::on_window_event(std::string_view label, std::function<void(shell::WindowEvent)> handler) {
  std::lock_guard hold(mutex_);
  if (TestWindow* window = find(label)) window->on_event = std::move(handler);
}

void TestBackend::on_load_failed(std::string_view label, std::function<void(int)> handler) {
  std::lock_guard hold(mutex_);
  if (TestWindow* window = find(label)) window->on_load_failed = std::move(handler);
}

void TestBackend::fail_load(std::string_view label, int web_error_status) {
  std::function<void(int)> handler;
  {
    std::lock_guard hold(mutex_);
    if (TestWindow* window = find(label)) handler = window->on_load_failed;
  }
  if (handler) handler(web_error_status);
}

void TestBackend::fail_requests(std::string_view label) {
  std::lock_guard hold(mutex_);
  failing_.emplace_back(label);
}

void TestBackend::fail_clears(std::optional<std::string> why) {
  std::lock_guard hold(mutex_);
  clear_failure_ = std::move(why);
}

Result<void> TestBackend::emit_to_all_pages(std::string_view event, const nlohmann::ordered_json& payload) {
  std::lock_guard hold(mutex_);
  events_.push_back({std::string(event), payload});
  ++event_counts_[std::string(event)];
  return {};
}

Result<void> TestBackend::emit_to_admitted_pages(std::string_view event, const nlohmann::ordered_json& payload,
                                                 shell::PageFilter admits, shell::Task delivered) {
  for (const std::string& label : window_labels()) {
    const auto page = calling_page(label);
    if (!page || !admits(label, *page)) continue;
    std::lock_guard hold(mutex_);
    events_.push_back({std::string(event), payload, label});
    ++event_counts_[std::string(event)];
  }
  std::unique_lock hold(mutex_);
  if (holding_deliveries_) {
    held_deliveries_.push_back(std::move(delivered));
    return {};
  }
  hold.unlock();
  delivered();
  return {};
}

std::size_t TestBackend::event_count(std::string_view name) const {
  std::lock_guard hold(mutex_);
  const auto found = event_counts_.find(name);
  return found == event_counts_.end() ? 0 : found->second;
}

void TestBackend::hold_deliveries() {
  std::lock_guard hold(mutex_);
  holding_deliveries_ = true;
}

void TestBackend::release_deliveries() {
  std::vector<shell::Task> held;
  {
    std::lock_guard hold(mutex_);
    holding_deliveries_ = false;
    held.swap(held_deliveries_);
  }
  for (shell::Task& delivered : held) delivered();
}

Result<void> TestBackend::emit_to_window(std::string_view label, std::string_view event,
                                         const nlohmann::json& payload) {
  std::lock_guard hold(mutex_);
  if (auto recorded = record(label, fmt::format("emit {}", event)); !recorded) return recorded;
  events_.push_back({std::string(event), payload, std::string(label)});
  ++event_counts_[std::string(event)];
  return {};
}

void TestBackend::run_on_main_thread(shell::Task task) {
  std::lock_guard hold(mutex_);
  posted_.push_back(std::move(task));
}

bool TestBackend::request_exit(int code) {
  std::lock_guard hold(mutex_);
  exit_code_ = code;
  return true;
}

void TestBackend::run_posted() {
  std::vector<shell::Task> tasks;
  {
    std::lock_guard hold(mutex_);
    tasks.swap(posted_);
  }
  for (shell::Task& task : tasks) task();
}

std::vector<std::string> TestBackend::requests() const {
  std::lock_guard hold(mutex_);
  return requests_;
}

std::vector<EmittedEvent> TestBackend::events() const {
  std::lock_guard hold(mutex_);
  return events_;
}

std::optional<int> TestBackend::exit_code() const {
  std::lock_guard hold(mutex_);
  return exit_code_;
}

std::optional<TestWindow> TestBackend::window(std::string_view label) const {
  std::lock_guard hold(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kovel::testing
