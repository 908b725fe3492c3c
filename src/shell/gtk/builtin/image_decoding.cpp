// Image::decode and Image::decode_file, through gdk-pixbuf.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "shell/gtk/builtin/image.h"

namespace kovel::shell::builtin {
namespace {

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, ObjectRelease>;

struct ErrorRelease {
  void operator()(GError* failure) const { g_error_free(failure); }
};
using OwnedError = std::unique_ptr<GError, ErrorRelease>;

Error unreadable(const GError* failure) {
  return error(fmt::format("cannot read the image: {}", failure ? failure->message : "no image found"));
}

// gdk-pixbuf keeps rows padded, and RGB without alpha when the image has none.
Result<std::shared_ptr<Image>> from_pixbuf(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return error("the image's pixels are not 8-bit RGB");
  const auto width = static_cast<std::size_t>(gdk_pixbuf_get_width(pixbuf));
  const auto height = static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
  const auto channels = static_cast<std::size_t>(gdk_pixbuf_get_n_channels(pixbuf));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> rgba(width * height * 4);
  for (std::size_t y = 0; y < height; ++y) {
    const guint8* from = pixels + y * stride;
    std::uint8_t* to = rgba.data() + y * width * 4;
    if (channels == 4) {
      std::memcpy(to, from, width * 4);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x, from += channels, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 255;
    }
  }
  return Image::from_rgba(std::move(rgba), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace

Result<std::shared_ptr<Image>> Image::decode(std::span<const std::uint8_t> encoded) {
  if (encoded.empty()) return error("no bytes given");
  const Owned<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GError* failure = nullptr;
  const bool read = gdk_pixbuf_loader_write(loader.get(), encoded.data(), encoded.size(), &failure);
  // Closing ends the loader's work even after a failed write; a first failure wins.
  gdk_pixbuf_loader_close(loader.get(), failure ? nullptr : &failure);
  const OwnedError held(failure);
  GdkPixbuf* pixbuf = read && !failure ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!pixbuf) return unreadable(failure);
  return from_pixbuf(pixbuf);
}

Result<std::shared_ptr<Image>> Image::decode_file(std::string_view path) {
  GError* failure = nullptr;
  const Owned<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(std::string(path).c_str(), &failure));
  const OwnedError held(failure);
  if (!pixbuf) return unreadable(failure);
  return from_pixbuf(pixbuf.get());
}

}  // namespace kovel::shell::builtin
