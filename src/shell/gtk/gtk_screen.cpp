#include "shell/gtk/gtk_screen.h"

#include <gtk/gtk.h>

namespace kovel::shell::gtk {
namespace {

LogicalRect logical(const GdkRectangle& area) {
  return {{static_cast<double>(area.x), static_cast<double>(area.y)},
          {static_cast<double>(area.width), static_cast<double>(area.height)}};
}

}  // namespace

std::vector<Monitor> display_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<Monitor> monitors;
  if (!display) return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* gdk_monitor = gdk_display_get_monitor(display, i);
    // GDK's geometry is in application pixels already: logical ones.
    GdkRectangle bounds;
    GdkRectangle work_area;
    gdk_monitor_get_geometry(gdk_monitor, &bounds);
    gdk_monitor_get_workarea(gdk_monitor, &work_area);
    Monitor monitor;
    if (const char* model = gdk_monitor_get_model(gdk_monitor)) monitor.name = model;
    monitor.bounds = logical(bounds);
    monitor.work_area = logical(work_area);
    monitor.scale_factor = gdk_monitor_get_scale_factor(gdk_monitor);
    monitor.primary = gdk_monitor_is_primary(gdk_monitor);
    monitors.push_back(std::move(monitor));
  }
  return monitors;
}

Result<LogicalPosition> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return error("the display has no pointer");
  LogicalPosition position{};
  gdk_device_get_position_double(pointer, nullptr, &position.x, &position.y);
  return position;
}

}  // namespace kovel::shell::gtk
