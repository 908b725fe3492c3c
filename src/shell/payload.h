// Reading a call's JSON arguments as the page sent them, within limits that
// keep a hostile page from exhausting the stack or the memory.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kovel::shell {

inline constexpr std::size_t max_payload_bytes = 64u << 20;
inline constexpr std::size_t max_payload_depth = 128;

Result<nlohmann::json> parse_payload(std::string_view text);

}  // namespace kovel::shell
