// When each top-level window of the desktop came up: a watcher on the root
// window's _NET_CLIENT_LIST that notes every window the window manager takes
// on, the moment the change arrives, with the process id the window carries
// (_NET_WM_PID). Event-driven, so the programs being timed share the CPU
// with no polling. Builds on Xlib, on a thread of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "util/result.h"

typedef struct _XDisplay Display;

namespace kovel::bench {

using Clock = std::chrono::steady_clock;

struct ManagedWindow {
  unsigned long id = 0;
  pid_t pid = 0;  // 0 when the window does not say
  Clock::time_point appeared;
};

class WindowWatch {
 public:
  // On $DISPLAY.
  static Result<std::unique_ptr<WindowWatch>> start();
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // The window numbered `index` (from 0) among those that appeared at or
  // after `since` and, when `pid` is not 0, belong to that process; waiting
  // for it up to `timeout`.
  std::optional<ManagedWindow> wait_for_window(Clock::time_point since, pid_t pid, std::size_t index,
                                               std::chrono::milliseconds timeout);

 private:
  WindowWatch(Display* display, int stop_reader, int stop_writer);
  void watch();
  void take_client_list();

  Display* const display_;
  const unsigned long client_list_;  // atoms
  const unsigned long wm_pid_;
  const int stop_reader_;
  const int stop_writer_;
  std::set<unsigned long> listed_;  // only the watching thread touches it
  std::mutex mutex_;
  std::condition_variable window_appeared_;
  std::vector<ManagedWindow> windows_;
  std::thread watcher_;  // last: it starts once everything above exists
};

}  // namespace kovel::bench
