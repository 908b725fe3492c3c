// The shell's bridge and its relay as one script, for the stand-in page,
// which has one script world where the engine has two.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "page_scripts/page_scripts.h"

namespace kovel::testing {

// The shell's own limit on a call's texts.
inline constexpr std::size_t page_bridge_limit = std::size_t{64} << 20;

inline std::string page_bridge(std::string_view key, std::size_t limit = page_bridge_limit) {
  return std::string(page_scripts::bridge_script()) + page_scripts::bridge_relay_script(key, limit);
}

}  // namespace kovel::testing
