// Images of the image group as GTK shows them, in menus and tray icons.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "shell/gtk/builtin/image.h"

namespace kovel::shell::builtin {

using Pixbuf = std::shared_ptr<GdkPixbuf>;

// A copy of the image's pixels; null when GTK cannot hold an image that large.
Pixbuf image_pixbuf(const Image& image);

}  // namespace kovel::shell::builtin
