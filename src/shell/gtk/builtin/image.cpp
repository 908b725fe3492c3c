#include "shell/gtk/builtin/image.h"

#include <limits>

#include <fmt/format.h>

namespace kovel::shell::builtin {
namespace {

// width × height × 4, or its factors when the product passes 64 bits.
std::string expected_bytes(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > std::numeric_limits<std::uint64_t>::max() / 4) return fmt::format("{}×{}×4", width, height);
  return fmt::format("{}", pixels * 4);
}

}  // namespace

Result<std::shared_ptr<Image>> Image::from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                std::uint32_t height) {
  if (width == 0 || height == 0) return error(fmt::format("an image of {}×{} pixels has no pixels", width, height));
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (rgba.size() % 4 != 0 || rgba.size() / 4 != pixels)
    return error(fmt::format("{} bytes of pixels given, {} expected", rgba.size(), expected_bytes(width, height)));
  return std::shared_ptr<Image>(new Image(std::move(rgba), width, height));
}

}  // namespace kovel::shell::builtin
