// The shell's default icon for its windows: the small form of the application mark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kovel::config {

inline constexpr std::size_t default_icon_side = 16;  // pixels
inline constexpr std::size_t default_icon_bytes = default_icon_side * default_icon_side * 4;

// Raw RGBA, 8 bits per channel, rows top to bottom; no image format around it.
extern const std::array<std::uint8_t, default_icon_bytes> default_icon_rgba;

}  // namespace kovel::config
