// What the test desktop shows: the managed windows with their titles,
// geometry and WM class (wmctrl), a window's EWMH states (xprop), the active
// window (xdotool) and a screenshot of the whole screen (ImageMagick's
// import). Each call asks the X server afresh.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace kovel::e2e {

struct DesktopWindow {
  unsigned long id = 0;
  int desktop = 0;  // -1: on every desktop
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string wm_class;  // "instance.Class"
  std::string title;
};

// The windows the window manager manages, which leaves out hidden ones.
Result<std::vector<DesktopWindow>> list_windows();
Result<std::vector<DesktopWindow>> windows_titled(std::string_view title);

// The _NET_WM_STATE atoms of a window, such as "_NET_WM_STATE_ABOVE".
Result<std::vector<std::string>> window_states(unsigned long id);
bool has_state(const std::vector<std::string>& states, std::string_view state);
Result<bool> is_maximized(unsigned long id);

Result<unsigned long> active_window();

Result<void> save_screenshot(const std::filesystem::path& png);

// Asks `condition` every 50 ms until it holds or `timeout` has passed; the
// condition's last answer.
bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace kovel::e2e
