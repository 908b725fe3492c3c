#include "shell/gtk/builtin/menu_image.h"

namespace kovel::shell::builtin {

Pixbuf image_pixbuf(const Image& image) {
  // GTK measures pixels in int.
  if (image.width() > G_MAXINT / 4 || image.height() > G_MAXINT) return nullptr;
  const std::vector<std::uint8_t>& rgba = image.rgba();
  GBytes* pixels = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width()),
                                                static_cast<int>(image.height()), static_cast<int>(image.width() * 4));
  g_bytes_unref(pixels);
  if (!pixbuf) return nullptr;
  return Pixbuf(pixbuf, g_object_unref);
}

}  // namespace kovel::shell::builtin
