#include "e2e/desktop.h"

#include <fmt/format.h>
#include <algorithm>
#include <optional>
#include <sstream>
#include <thread>

#include "e2e/command.h"

namespace kovel::e2e {
namespace {

// "0x01400003  0 640  340  640  400  kovel-shell.Kovel-shell  host Tobu"
std::optional<DesktopWindow> parse_window_line(const std::string& line) {
  std::istringstream fields(line);
  std::string id;
  std::string machine;
  DesktopWindow window;
  if (!(fields >> id >> window.desktop >> window.x >> window.y >> window.width >> window.height >> window.wm_class >>
        machine)) {
    return std::nullopt;
  }
  window.id = std::stoul(id, nullptr, 16);
  std::getline(fields >> std::ws, window.title);
  return window;
}

}  // namespace

Result<std::vector<DesktopWindow>> list_windows() {
  auto listing = run_command({"wmctrl", "-l", "-G", "-x"});
  if (!listing) return error(listing.error());
  std::vector<DesktopWindow> windows;
  std::istringstream lines(*listing);
  for (std::string line; std::getline(lines, line);) {
    if (auto window = parse_window_line(line)) windows.push_back(std::move(*window));
  }
  return windows;
}

Result<std::vector<DesktopWindow>> windows_titled(std::string_view title) {
  auto windows = list_windows();
  if (!windows) return windows;
  std::erase_if(*windows, [&](const DesktopWindow& window) { return window.title != title; });
  return windows;
}

// xprop prints "_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE, _NET_WM_STATE_..."
// or, for a window with no state, "_NET_WM_STATE:  not found.".
Result<std::vector<std::string>> window_states(unsigned long id) {
  auto printed = run_command({"xprop", "-id", fmt::format("{:#x}", id), "_NET_WM_STATE"});
  if (!printed) return error(printed.error());
  std::vector<std::string> states;
  const std::size_t equals = printed->find('=');
  if (equals == std::string::npos) return states;
  std::istringstream atoms(printed->substr(equals + 1));
  for (std::string atom; std::getline(atoms, atom, ',');) {
    atom.erase(0, atom.find_first_not_of(" \t\n"));
    atom.erase(atom.find_last_not_of(" \t\n") + 1);
    if (!atom.empty()) states.push_back(atom);
  }
  return states;
}

bool has_state(const std::vector<std::string>& states, std::string_view state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

Result<bool> is_maximized(unsigned long id) {
  auto states = window_states(id);
  if (!states) return error(states.error());
  return has_state(*states, "_NET_WM_STATE_MAXIMIZED_VERT") && has_state(*states, "_NET_WM_STATE_MAXIMIZED_HORZ");
}

Result<unsigned long> active_window() {
  auto printed = run_command({"xdotool", "getactivewindow"});
  if (!printed) return error(printed.error());
  try {
    return std::stoul(*printed);
  } catch (const std::exception&) {
    return error("xdotool printed no window: " + *printed);
  }
}

Result<void> save_screenshot(const std::filesystem::path& png) {
  auto taken = run_command({"import", "-window", "root", png.string()});
  if (!taken) return error(taken.error());
  return {};
}

bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace kovel::e2e
