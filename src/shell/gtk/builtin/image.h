// An image the shell holds for a page: 8-bit RGBA pixels with straight
// alpha, rows top to bottom, no padding. Plain data, so it may be made,
// read and dropped on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "shell/resource_table.h"
#include "util/result.h"

namespace kovel::shell::builtin {

class Image final : public Resource {
 public:
  // Fails when a side is 0, or when there are not width × height × 4 bytes.
  static Result<std::shared_ptr<Image>> from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                  std::uint32_t height);
  // Reads PNG, JPEG and the other formats gdk-pixbuf knows.
  static Result<std::shared_ptr<Image>> decode(std::span<const std::uint8_t> encoded);
  static Result<std::shared_ptr<Image>> decode_file(std::string_view path);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}

  std::vector<std::uint8_t> rgba_;
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace kovel::shell::builtin
