/*
 * Asks the X server for the client list on the root window, then asks each listed window for its
 * host and its pid, and gathers the pids that belong to this host. Every question waits for its
 * reply before the next is sent, so a window costs up to two round trips. Owning pointers hold the
 * connection and the replies, so the early returns release them. Failing to get the list gives an
 * empty result, while a window without a usable pid is only skipped.
 */
#include "system_monitor/client_windows.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kovel::system_monitor {
namespace {

// xcb_connect hands back an object even when it fails, and that one needs xcb_disconnect too.
struct ConnectionRelease {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct ReplyRelease {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, ReplyRelease>;

// The 1 asks only for atoms that already exist: a name nobody has interned gives XCB_ATOM_NONE,
// the same as a failed request.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// xcb answers a vanished window with an error reply of its own, not the
// process-wide handler Xlib calls.
Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, std::uint32_t length) {
  return Reply<xcb_get_property_reply_t>(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
}

std::string host_name() {
  // The last byte stays zero, because gethostname need not terminate a name it cuts short.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

std::vector<std::uint32_t> window_owner_pids(const std::string& display_name) {
  std::vector<std::uint32_t> pids;
  int screen_number = 0;
  const std::unique_ptr<xcb_connection_t, ConnectionRelease> connection(
      xcb_connect(display_name.empty() ? nullptr : display_name.c_str(), &screen_number));
  if (!connection || xcb_connection_has_error(connection.get())) return pids;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  // The display name picks the screen: ":0.1" gives screen 1, one step along the list.
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return pids;

  const xcb_atom_t client_list = atom(connection.get(), "_NET_CLIENT_LIST");
  const xcb_atom_t wm_pid = atom(connection.get(), "_NET_WM_PID");
  if (client_list == XCB_ATOM_NONE || wm_pid == XCB_ATOM_NONE) return pids;
  const auto list = property(connection.get(), screens.data->root, client_list, XCB_ATOM_WINDOW, UINT32_MAX / 4);
  if (!list || list->format != 32) return pids;
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
  // The length is in bytes: 12 bytes are 3 windows.
  const int count = xcb_get_property_value_length(list.get()) / 4;

  const std::string host = host_name();
  for (int i = 0; i < count; ++i) {
    const auto machine = property(connection.get(), windows[i], XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 256);
    // A window of another host names a pid of that host.
    if (machine && machine->type != XCB_ATOM_NONE) {
      std::string name(static_cast<const char*>(xcb_get_property_value(machine.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(machine.get())));
      name.resize(std::min(name.find('\0'), name.size()));  // some clients count the terminating NUL
      if (name != host) continue;
    }
    const auto pid = property(connection.get(), windows[i], wm_pid, XCB_ATOM_CARDINAL, 1);
    // A property of another type comes back without value bytes, so the length check guards the
    // read below.
    if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) != 4) continue;
    const std::uint32_t owner = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
    if (owner != 0 && std::find(pids.begin(), pids.end(), owner) == pids.end()) pids.push_back(owner);
  }
  return pids;
}

}  // namespace kovel::system_monitor
