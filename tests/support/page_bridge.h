// The shell's bridge and its relay as one script, for the stand-in page,
// which has one script world where the engine has two.
#pragma once

#include <string>
#include <string_view>

#include "page_scripts/page_scripts.h"

namespace kovel::testing {

inline std::string page_bridge(std::string_view key) {
  return std::string(page_scripts::bridge_script()) + page_scripts::bridge_relay_script(key);
}

}  // namespace kovel::testing
