#include "platform/temperature_sensors.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "platform/sys_files.h"

namespace kovel::platform {
namespace {

namespace fs = std::filesystem;

// sysfs gives thousandths of a degree, sometimes below zero.
std::optional<double> read_millidegrees(const fs::path& file) {
  const std::optional<std::string> line = read_first_line(file);
  if (!line) return std::nullopt;
  long long value = 0;
  const auto [end, failure] = std::from_chars(line->data(), line->data() + line->size(), value);
  if (line->empty() || failure != std::errc() || end != line->data() + line->size()) return std::nullopt;
  return static_cast<double>(value) / 1000.0;
}

std::vector<fs::path> sorted_entries(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> entries;
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed))
    if (entry.path().filename().string().starts_with(prefix)) entries.push_back(entry.path());
  // hwmon10 after hwmon9: by length, then by text.
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    const std::string x = a.filename().string(), y = b.filename().string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return entries;
}

std::vector<TemperatureReading> read_hwmon(const fs::path& sys_root) {
  std::vector<TemperatureReading> readings;
  for (const fs::path& chip : sorted_entries(sys_root / "class" / "hwmon", "hwmon")) {
    const std::string chip_name = read_first_line(chip / "name").value_or(chip.filename().string());
    for (const fs::path& input : sorted_entries(chip, "temp")) {
      const std::string file = input.filename().string();
      if (!file.ends_with("_input")) continue;
      const std::string sensor = file.substr(0, file.size() - 6);
      const std::optional<double> celsius = read_millidegrees(input);
      if (!celsius) continue;
      const std::optional<std::string> label = read_first_line(chip / (sensor + "_label"));
      readings.push_back({label && !label->empty() ? chip_name + " " + *label : chip_name, *celsius,
                          read_millidegrees(chip / (sensor + "_crit"))});
    }
  }
  return readings;
}

std::optional<double> critical_trip_point(const fs::path& zone) {
  for (const fs::path& trip : sorted_entries(zone, "trip_point_")) {
    const std::string file = trip.filename().string();
    if (!file.ends_with("_type") || read_first_line(trip).value_or("") != "critical") continue;
    return read_millidegrees(zone / (file.substr(0, file.size() - 5) + "_temp"));
  }
  return std::nullopt;
}

std::vector<TemperatureReading> read_thermal_zones(const fs::path& sys_root) {
  std::vector<TemperatureReading> readings;
  for (const fs::path& zone : sorted_entries(sys_root / "class" / "thermal", "thermal_zone")) {
    const std::optional<double> celsius = read_millidegrees(zone / "temp");
    if (!celsius) continue;
    readings.push_back(
        {read_first_line(zone / "type").value_or(zone.filename().string()), *celsius, critical_trip_point(zone)});
  }
  return readings;
}

}  // namespace

std::vector<TemperatureReading> read_temperatures(const fs::path& sys_root) {
  std::vector<TemperatureReading> readings = read_hwmon(sys_root);
  if (readings.empty()) readings = read_thermal_zones(sys_root);
  return readings;
}

}  // namespace kovel::platform
