/*
 * Gives a window's page a box to share with a menu bar, and pops menus up over that page. The
 * first set_window_menu call moves the page into the box and stores a MenuLayout on the window;
 * later calls find that layout and replace just the bar. popup_menu works with or without a
 * layout, since page_of falls back to the window's own child. Both fill a new GTK shell through
 * MenuNode::present.
 */
#include "shell/gtk/builtin/menu_window.h"

#include <cmath>

namespace kovel::shell::builtin {
namespace {

// A window given a menu bar holds its page in a box, below the bar.
struct MenuLayout {
  GtkBox* box = nullptr;
  GtkWidget* page = nullptr;
  GtkWidget* bar = nullptr;
  // The layout owns this reference and drops it with the window's data; the widgets above are
  // borrowed from the widget tree.
  GtkAccelGroup* accelerators = nullptr;
};

constexpr char layout_key[] = "kovel-menu-layout";

MenuLayout* layout_of(GtkWindow* window) {
  return static_cast<MenuLayout*>(g_object_get_data(G_OBJECT(window), layout_key));
}

// The window must already hold its page, because its present child is taken to be the page.
MenuLayout& ensure_layout(GtkWindow* window) {
  if (MenuLayout* layout = layout_of(window)) return *layout;
  auto* layout = new MenuLayout;
  layout->page = gtk_bin_get_child(GTK_BIN(window));
  layout->box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  // Held on the way, or leaving the window would destroy the page.
  g_object_ref(layout->page);
  gtk_container_remove(GTK_CONTAINER(window), layout->page);
  // Packed from the end, so the bar that set_window_menu later packs from the start lands above
  // it.
  gtk_box_pack_end(layout->box, layout->page, TRUE, TRUE, 0);
  g_object_unref(layout->page);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(layout->box));
  gtk_widget_show(GTK_WIDGET(layout->box));
  layout->accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window, layout->accelerators);
  g_object_set_data_full(G_OBJECT(window), layout_key, layout, [](gpointer data) {
    auto* layout = static_cast<MenuLayout*>(data);
    g_object_unref(layout->accelerators);
    delete layout;
  });
  return *layout;
}

GtkWidget* page_of(GtkWindow* window) {
  if (const MenuLayout* layout = layout_of(window)) return layout->page;
  return gtk_bin_get_child(GTK_BIN(window));
}

// Takes over the reference made in on_popup_closed, which keeps the pointer valid should the popup
// be destroyed before the idle call runs.
gboolean destroy_popup(gpointer popup) {
  gtk_widget_destroy(GTK_WIDGET(popup));
  g_object_unref(popup);
  return G_SOURCE_REMOVE;
}

// Only after the turn in which it closed: the item picked is activated after that.
void on_popup_closed(GtkMenuShell* popup, gpointer) { g_idle_add(destroy_popup, g_object_ref(popup)); }

}  // namespace

void set_window_menu(GtkWindow* window, MenuNode& menu) {
  MenuLayout& layout = ensure_layout(window);
  if (layout.bar) gtk_widget_destroy(layout.bar);
  layout.bar = gtk_menu_bar_new();
  menu.present(GTK_MENU_SHELL(layout.bar), layout.accelerators);
  gtk_box_pack_start(layout.box, layout.bar, FALSE, FALSE, 0);
  gtk_widget_show(layout.bar);
}

Result<void> popup_menu(GtkWindow* window, MenuNode& menu, std::optional<LogicalPosition> at) {
  GtkWidget* toplevel = GTK_WIDGET(window);
  GdkWindow* surface = gtk_widget_get_window(toplevel);
  if (!surface || !gtk_widget_get_visible(toplevel)) return error("the window is not shown");
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(toplevel)));

  GdkRectangle point{0, 0, 1, 1};
  if (at) {
    // The point is given relative to the page, but the popup is placed relative to the toplevel.
    // With the page 30 pixels down, (10.4, 20.6) rounds to (10, 21) and becomes (10, 51).
    gtk_widget_translate_coordinates(page_of(window), toplevel, static_cast<int>(std::lround(at->x)),
                                     static_cast<int>(std::lround(at->y)), &point.x, &point.y);
  } else {
    gdk_window_get_device_position(surface, pointer, &point.x, &point.y, nullptr);
  }

  GtkWidget* popup = gtk_menu_new();
  menu.present(GTK_MENU_SHELL(popup), nullptr);
  gtk_menu_attach_to_widget(GTK_MENU(popup), toplevel, nullptr);
  g_signal_connect(popup, "deactivate", G_CALLBACK(on_popup_closed), nullptr);
  // GTK takes the pointer for a menu with the event that opened it; a page's
  // call comes with none, so one stands in.
  GdkEvent* opening = gdk_event_new(GDK_BUTTON_PRESS);
  // gdk_event_free drops the event's window reference, so the event needs one of its own.
  opening->button.window = GDK_WINDOW(g_object_ref(surface));
  opening->button.time = GDK_CURRENT_TIME;
  opening->button.button = GDK_BUTTON_SECONDARY;
  gdk_event_set_device(opening, pointer);
  gtk_menu_popup_at_rect(GTK_MENU(popup), surface, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, opening);
  gdk_event_free(opening);
  // gtk_menu_popup_at_rect returns nothing; a menu still hidden here means that the grab failed.
  if (gtk_widget_get_visible(popup)) return {};
  gtk_widget_destroy(popup);
  return error("the window system did not let the menu take the pointer");
}

}  // namespace kovel::shell::builtin
