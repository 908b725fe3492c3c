// The "\uXXXX" escape of JSON text: one UTF-16 unit, a surrogate half of a
// character or a whole one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kovel::shell {

// The unit that four hex digits write; none for any other four bytes.
inline std::optional<std::uint32_t> utf16_unit(std::string_view digits) {
  if (digits.size() != 4) return std::nullopt;
  std::uint32_t unit = 0;
  for (const char digit : digits) {
    std::uint32_t value = 0;
    if (digit >= '0' && digit <= '9') {
      value = static_cast<std::uint32_t>(digit - '0');
    } else if (digit >= 'a' && digit <= 'f') {
      value = static_cast<std::uint32_t>(digit - 'a' + 10);
    } else if (digit >= 'A' && digit <= 'F') {
      value = static_cast<std::uint32_t>(digit - 'A' + 10);
    } else {
      return std::nullopt;
    }
    unit = unit << 4 | value;
  }
  return unit;
}

inline bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace kovel::shell
