// Numbers as the system monitor writes them: a value that is not finite
// becomes null.
#pragma once

#include <cmath>
#include <nlohmann/json.hpp>

namespace kovel::system_monitor {

inline nlohmann::json finite_or_null(double value) {
  return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

}  // namespace kovel::system_monitor
