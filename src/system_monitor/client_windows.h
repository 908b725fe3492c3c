// The processes that own a window: the window manager's client list on the
// X display, each window's _NET_WM_PID, windows of this host only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovel::system_monitor {

// In the order the list first names them, each process once. Empty when
// there is no display, no window manager list or no such window.
std::vector<std::uint32_t> window_owner_pids(const std::string& display_name = {});

}  // namespace kovel::system_monitor
