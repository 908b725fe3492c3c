/*
 * Keeps a growing record of windows, filled by one thread and read by callers. The thread sleeps
 * in poll until the X connection or the stop pipe has something for it. On a change it compares
 * the new client list with the previous one and appends the ids that are new, under the mutex,
 * which wakes wait_for_window. The destructor writes to the pipe and joins the thread before it
 * closes what the thread was using.
 */
#include "window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kovel::bench {
namespace {

// A window can go between the listing and the question about it; Xlib's own
// handler would end the program for that.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The 32-bit items of a window property; none when it is missing or of
// another type.
std::vector<unsigned long> property_items(Display* display, Window window, Atom property, Atom type, long most) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, property, 0, most, False, type, &actual_type, &format, &count, &left,
                         &data) == Success &&
      data) {
    // Xlib hands 32-bit items back as longs.
    if (format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      values.assign(items, items + count);
    }
    XFree(data);
  }
  return values;
}

}  // namespace

Result<std::unique_ptr<WindowWatch>> WindowWatch::start() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return error("cannot open the X display");
  int stop_pipe[2];
  if (::pipe2(stop_pipe, O_CLOEXEC) != 0) {
    XCloseDisplay(display);
    return error(std::strerror(errno));
  }
  XSetErrorHandler(ignore_x_error);
  // Asked for before the first listing, so that a change made between the two is queued as an
  // event instead of lost.
  XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
  return std::unique_ptr<WindowWatch>(new WindowWatch(display, stop_pipe[0], stop_pipe[1]));
}

WindowWatch::WindowWatch(Display* display, int stop_reader, int stop_writer)
    : display_(display),
      client_list_(XInternAtom(display, "_NET_CLIENT_LIST", False)),
      wm_pid_(XInternAtom(display, "_NET_WM_PID", False)),
      stop_reader_(stop_reader),
      stop_writer_(stop_writer),
      watcher_([this] { watch(); }) {}

WindowWatch::~WindowWatch() {
  (void)!::write(stop_writer_, "x", 1);
  watcher_.join();
  ::close(stop_reader_);
  ::close(stop_writer_);
  XCloseDisplay(display_);
}

void WindowWatch::watch() {
  // Windows already open are recorded too, stamped with the time of this first listing; a later
  // `since` leaves them out.
  take_client_list();
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_reader_, POLLIN, 0}};
  for (;;) {
    bool listing_changed = false;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == PropertyNotify && event.xproperty.atom == client_list_) listing_changed = true;
    }
    if (listing_changed) {
      // Its replies may have brought queued events that poll would not see.
      take_client_list();
      continue;
    }
    // XPending has just found the queue empty and flushed the requests, so no event already read
    // is left waiting while this blocks.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
  }
}

void WindowWatch::take_client_list() {
  // Taken before the round trips below, so their delay is not added; windows found in one listing
  // share one time.
  const Clock::time_point now = Clock::now();
  const auto listed = property_items(display_, DefaultRootWindow(display_), client_list_, XA_WINDOW, 4096);
  std::vector<ManagedWindow> appeared;
  for (const unsigned long id : listed) {
    if (listed_.count(id)) continue;
    const auto pid = property_items(display_, id, wm_pid_, XA_CARDINAL, 1);
    appeared.push_back({id, pid.empty() ? 0 : static_cast<pid_t>(pid.front()), now});
  }
  // Replaced, not merged: an id that leaves the list and later returns counts as a new appearance.
  listed_ = std::set<unsigned long>(listed.begin(), listed.end());
  if (appeared.empty()) return;
  {
    std::lock_guard lock(mutex_);
    windows_.insert(windows_.end(), appeared.begin(), appeared.end());
  }
  window_appeared_.notify_all();
}

std::optional<ManagedWindow> WindowWatch::wait_for_window(Clock::time_point since, pid_t pid, std::size_t index,
                                                          std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<ManagedWindow> found;
  // The predicate also runs before the first wait, so a window already recorded is returned at
  // once. Each wake counts afresh from the oldest record: with index 1, the first match is passed
  // over and the second taken. On timeout `found` stays empty.
  window_appeared_.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& window : windows_) {
      if (window.appeared < since || (pid != 0 && window.pid != pid)) continue;
      if (seen++ == index) {
        found = window;
        return true;
      }
    }
    return false;
  });
  return found;
}

}  // namespace kovel::bench
