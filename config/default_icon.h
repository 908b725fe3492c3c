// The shell's default icon for its windows: the small form of the application mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kovel::config {

inline constexpr std::size_t default_icon_side = 16;  // pixels
inline constexpr std::size_t default_icon_bytes = default_icon_side * default_icon_side * 4;

// Raw RGBA, 8 bits per channel, rows top to bottom; no image format around it
// (assets/default_icon.rgba, embedded by the build).
extern const std::span<const std::uint8_t, default_icon_bytes> default_icon_rgba;

}  // namespace kovel::config
