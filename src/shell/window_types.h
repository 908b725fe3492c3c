// The words the shell and its window backends speak of windows in: sizes,
// positions and states in logical pixels, window operations and events, load
// failures, timers and the page filter of events.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/access_table.h"

namespace kovel::shell {

struct LogicalSize {
  double width;
  double height;
};

struct WindowSpec {
  std::string label;
  std::string address;  // a web address, or a local page address
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool visible = true;
  bool maximized = false;
  bool centered = false;
  bool resizable = true;
  bool decorated = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focused = false;  // ask for the input focus at creation
  bool black_background = false;
  // Closing the window ends the event loop with code 0.
  bool ends_program_on_close = false;
  // Runs in the main frame of every page the window loads, before the page's
  // own scripts (after the shell's own bridge script).
  std::string initialization_script;
};

enum class WindowOp {
  show,
  hide,
  focus,
  close,
  maximize,
  unmaximize,
  minimize,
  enter_fullscreen,
  leave_fullscreen,
  center,
  keep_above,
  stop_keeping_above,
  decorate,
  undecorate,
};

enum class WindowEvent { focus_gained, focus_lost };

// Why a page load failed, as the shell reports it to the pages.
enum class WebErrorStatus : int {
  unknown = 0,
  certificate_invalid = 5,
  timeout = 7,
  cannot_connect = 12,
  host_not_resolved = 13,
  cancelled = 14,  // another load took its place
};

// A window as the window system knows it (a GtkWindow* for GTK); only the
// backend's own layer reads it.
using NativeWindow = void*;

// A task that run_after holds until its time.
enum class TimerId : std::uint64_t {};

// Whether an event may reach a window's page, judged on the page it has
// committed.
using PageFilter = std::function<bool(std::string_view window_label, const config::CallOrigin& page)>;

struct LogicalPosition {
  double x;
  double y;
};

struct LogicalRect {
  LogicalPosition position;
  LogicalSize size;
};

enum class Theme { light, dark };

// What a read of a window's state includes: its position and frame take
// round trips to the window server, its flags do not.
enum class WindowStateParts { flags, flags_and_geometry };

// A window as the window system shows it now, in logical pixels on the
// screen: "inner" is the content area, "outer" the frame around it.
struct WindowState {
  double scale_factor = 1;
  LogicalRect inner{};
  LogicalRect outer{};
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = false;
  bool enabled = true;
  bool always_on_top = false;
  std::string title;
  Theme theme = Theme::light;
};

struct Monitor {
  std::optional<std::string> name;  // none when the window system gives none
  LogicalRect bounds{};
  LogicalRect work_area{};  // what panels and docks leave free
  double scale_factor = 1;
  bool primary = false;
};

}  // namespace kovel::shell
