// The services of the machine from systemd's manager on the system bus:
// its loaded units and its unit files, together, in the words pages know
// (Running, Stopped, StartPending, StopPending; Automatic, Manual, Disabled).
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kovel::system_monitor {

struct LoadedUnit {
  std::string name;  // "ssh.service"
  std::string description;
  std::string load_state;    // "loaded", "masked", "not-found", ...
  std::string active_state;  // "active", "activating", ...
};

struct UnitFile {
  std::string path;   // "/lib/systemd/system/ssh.service"
  std::string state;  // "enabled", "disabled", "static", "masked", ...
};

// One object per service, by name: {"DisplayName", "Name", "StartType",
// "Status"}. Templates ("getty@.service") are left out; their instances stay.
nlohmann::json service_entries(const std::vector<LoadedUnit>& units, const std::vector<UnitFile>& files);

// Asks the manager over the system bus (DBUS_SYSTEM_BUS_ADDRESS when set);
// nothing when no manager answers within the time.
std::optional<nlohmann::json> read_services(std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace kovel::system_monitor
