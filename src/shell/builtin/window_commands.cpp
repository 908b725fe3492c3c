#include "shell/builtin/window_commands.h"

#include <algorithm>

#include "shell/builtin/geometry_json.h"
#include "shell/builtin/window_target.h"

namespace kovel::shell::builtin {
namespace {

using nlohmann::json;

Result<WindowState> target_state(const CommandContext& context, WindowStateParts parts) {
  auto state = context.app().backend().window_state(target_label(context), parts);
  if (!state) return command_error(context, state.error());
  return state;
}

Result<std::vector<Monitor>> all_monitors(const CommandContext& context) {
  auto monitors = context.app().backend().monitors();
  if (!monitors) return command_error(context, monitors.error());
  return monitors;
}

// One read of the window's state, answered by `answer`.
template <json (*answer)(const WindowState&), WindowStateParts parts = WindowStateParts::flags>
Result<json> read_window(CommandContext& context) {
  auto state = target_state(context, parts);
  if (!state) return error(state.error());
  return answer(*state);
}

double overlap(const LogicalRect& a, const LogicalRect& b) {
  const double width =
      std::min(a.position.x + a.size.width, b.position.x + b.size.width) - std::max(a.position.x, b.position.x);
  const double height =
      std::min(a.position.y + a.size.height, b.position.y + b.size.height) - std::max(a.position.y, b.position.y);
  return width > 0 && height > 0 ? width * height : 0;
}

bool contains(const LogicalRect& area, LogicalPosition point) {
  return point.x >= area.position.x && point.x < area.position.x + area.size.width && point.y >= area.position.y &&
         point.y < area.position.y + area.size.height;
}

template <class Choose>
json monitor_or_null(const std::vector<Monitor>& monitors, Choose chosen) {
  const auto found = std::find_if(monitors.begin(), monitors.end(), chosen);
  return found == monitors.end() ? json() : json(*found);
}

Result<json> list(CommandContext& context) { return json(context.app().backend().window_labels()); }

Result<json> monitors(CommandContext& context) {
  auto monitors = all_monitors(context);
  if (!monitors) return error(monitors.error());
  return json(*monitors);
}

Result<json> primary_monitor(CommandContext& context) {
  auto monitors = all_monitors(context);
  if (!monitors) return error(monitors.error());
  return monitor_or_null(*monitors, [](const Monitor& monitor) { return monitor.primary; });
}

// The monitor that holds the largest part of the window's frame, as the
// window system picks one; null when the window is on none.
Result<json> current_monitor(CommandContext& context) {
  auto state = target_state(context, WindowStateParts::flags_and_geometry);
  if (!state) return error(state.error());
  auto monitors = all_monitors(context);
  if (!monitors) return error(monitors.error());
  const Monitor* best = nullptr;
  double best_area = 0;
  for (const Monitor& monitor : *monitors) {
    const double area = overlap(monitor.bounds, state->outer);
    if (area > best_area) {
      best = &monitor;
      best_area = area;
    }
  }
  return best ? json(*best) : json();
}

Result<json> monitor_at_point(CommandContext& context) {
  const LogicalPosition point{context.args().number("x"), context.args().number("y")};
  auto monitors = all_monitors(context);
  if (!monitors) return error(monitors.error());
  return monitor_or_null(*monitors, [&](const Monitor& monitor) { return contains(monitor.bounds, point); });
}

Result<json> cursor_position(CommandContext& context) {
  auto position = context.app().backend().cursor_position();
  if (!position) return command_error(context, position.error());
  return json(*position);
}

// Activity names and scene identifiers belong to window systems of other
// platforms: here every window has none.
Result<json> none_on_this_platform(CommandContext&) { return json(); }

Result<json> internal_toggle_maximize(CommandContext& context) {
  if (auto toggled = context.app().backend().toggle_maximized(target_label(context)); !toggled)
    return command_error(context, toggled.error());
  return json();
}

std::string_view theme_name(Theme theme) { return theme == Theme::dark ? "dark" : "light"; }

// On the main thread, where the window system is read.
constexpr Runner main = Runner::main_thread;
constexpr WindowStateParts geometry = WindowStateParts::flags_and_geometry;

constexpr CommandSpec commands[] = {
    {"window:list", main, list},
    {"window:scale_factor", main, read_window<[](const WindowState& s) -> json { return s.scale_factor; }>},
    {"window:inner_position", main,
     read_window<[](const WindowState& s) -> json { return s.inner.position; }, geometry>},
    {"window:outer_position", main,
     read_window<[](const WindowState& s) -> json { return s.outer.position; }, geometry>},
    {"window:inner_size", main, read_window<[](const WindowState& s) -> json { return s.inner.size; }, geometry>},
    {"window:outer_size", main, read_window<[](const WindowState& s) -> json { return s.outer.size; }, geometry>},
    {"window:is_fullscreen", main, read_window<[](const WindowState& s) -> json { return s.fullscreen; }>},
    {"window:is_minimized", main, read_window<[](const WindowState& s) -> json { return s.minimized; }>},
    {"window:is_maximized", main, read_window<[](const WindowState& s) -> json { return s.maximized; }>},
    {"window:is_focused", main, read_window<[](const WindowState& s) -> json { return s.focused; }>},
    {"window:is_decorated", main, read_window<[](const WindowState& s) -> json { return s.decorated; }>},
    {"window:is_resizable", main, read_window<[](const WindowState& s) -> json { return s.resizable; }>},
    {"window:is_maximizable", main, read_window<[](const WindowState& s) -> json { return s.maximizable; }>},
    {"window:is_minimizable", main, read_window<[](const WindowState& s) -> json { return s.minimizable; }>},
    {"window:is_closable", main, read_window<[](const WindowState& s) -> json { return s.closable; }>},
    {"window:is_visible", main, read_window<[](const WindowState& s) -> json { return s.visible; }>},
    {"window:is_enabled", main, read_window<[](const WindowState& s) -> json { return s.enabled; }>},
    {"window:is_always_on_top", main, read_window<[](const WindowState& s) -> json { return s.always_on_top; }>},
    {"window:title", main, read_window<[](const WindowState& s) -> json { return s.title; }>},
    {"window:theme", main, read_window<[](const WindowState& s) -> json { return theme_name(s.theme); }>},
    {"window:current_monitor", main, current_monitor},
    {"window:primary_monitor", main, primary_monitor},
    {"window:monitor_at_point", main, monitor_at_point},
    {"window:monitors", main, monitors},
    {"window:cursor_position", main, cursor_position},
    {"window:activity_name", main, none_on_this_platform},
    {"window:scene_identifier", main, none_on_this_platform},
    {"window:internal_toggle_maximize", main, internal_toggle_maximize},
};

}  // namespace

std::span<const CommandSpec> window_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
