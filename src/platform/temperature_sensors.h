// Temperature sensors: the hwmon chips, or the thermal zones when the
// machine has no hwmon temperature at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovel::platform {

struct TemperatureReading {
  std::string label;  // "coretemp Package id 0", "acpitz", ...
  double celsius = 0;
  std::optional<double> critical;  // degrees Celsius
};

// In the order of the chips' folder names, then of their inputs.
std::vector<TemperatureReading> read_temperatures(const std::filesystem::path& sys_root);

}  // namespace kovel::platform
