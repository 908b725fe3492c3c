// What the shell needs of a window system. The GTK backend implements it for
// the program; tests use an in-process one. Labels name windows; every
// operation may be called from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/access_table.h"
#include "shell/task.h"
#include "util/result.h"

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

class Backend {
 public:
  virtual ~Backend() = default;

  // Builds the window on the main thread; from another thread it waits for
  // the main thread's answer. Fails when the label is taken.
  virtual Result<void> create_window(const WindowSpec& spec) = 0;
  virtual bool has_window(std::string_view label) const = 0;

  // Requests: from the main thread they act at once; from another thread they
  // are posted to it, in order, and fail only when they cannot be delivered
  // (no such window, or the event loop is gone).
  virtual Result<void> window_op(std::string_view label, WindowOp op) = 0;
  virtual Result<void> set_inner_size(std::string_view label, LogicalSize size) = 0;
  virtual Result<void> navigate(std::string_view label, std::string_view address) = 0;
  // Shows a page made of text, as the offline page is.
  virtual Result<void> show_html(std::string_view label, std::string_view html) = 0;
  virtual Result<void> evaluate_script(std::string_view label, std::string_view script) = 0;
  // Requests made after it act only once the data is gone; `done` then
  // hears, on the main thread, whether the clearing failed.
  using ClearDone = std::function<void(Result<void>)>;
  virtual Result<void> clear_browsing_data(std::string_view label, ClearDone done) = 0;

  // The address the window's webview shows now.
  virtual Result<std::string> current_address(std::string_view label) const = 0;

  // Reads of the window system: on the main thread they answer at once, from
  // another thread they wait for the main thread's answer.
  virtual std::vector<std::string> window_labels() const = 0;
  // Without the geometry, `inner` and `outer` are left empty.
  virtual Result<WindowState> window_state(std::string_view label, WindowStateParts parts) const = 0;
  // The window's webview, placed within the window's content area.
  virtual Result<LogicalRect> webview_bounds(std::string_view label) const = 0;
  virtual Result<std::vector<Monitor>> monitors() const = 0;
  virtual Result<LogicalPosition> cursor_position() const = 0;
  // Requests, as window_op's are.
  virtual Result<void> toggle_maximized(std::string_view label) = 0;
  // Opens the web inspector of the window's webview, or closes it when open.
  virtual Result<void> toggle_devtools(std::string_view label) = 0;

  // Handlers run on the main thread. A failed load reports a web error status
  // (14: the load was cancelled because another took its place).
  virtual void on_window_event(std::string_view label, std::function<void(WindowEvent)> handler) = 0;
  virtual void on_load_failed(std::string_view label, std::function<void(int web_error_status)> handler) = 0;

  // Delivers the event to the listeners of that name in every page of every
  // window; the payload keeps the key order it was built with.
  virtual Result<void> emit_to_all_pages(std::string_view event, const nlohmann::ordered_json& payload) = 0;
  // The same, to the pages that `admits` lets through, judged on the main
  // thread when the event gets there. `delivered` runs once on the main
  // thread when every such page has run the event (at once when none was let
  // through), so that a sender can wait for slow pages; it never runs when
  // this fails.
  virtual Result<void> emit_to_admitted_pages(std::string_view event, const nlohmann::ordered_json& payload,
                                              PageFilter admits, Task delivered) = 0;
  // The same, to the pages of that one window; fails when there is no such window.
  virtual Result<void> emit_to_window(std::string_view label, std::string_view event,
                                      const nlohmann::json& payload) = 0;
  virtual void run_on_main_thread(Task task) = 0;
  // Ends the event loop with the code; false when the loop is already gone.
  virtual bool request_exit(int code) = 0;
};

}  // namespace kovel::shell
