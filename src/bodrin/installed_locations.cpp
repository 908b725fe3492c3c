#include "bodrin/installed_locations.h"

#include <mutex>

namespace kovel::bodrin {
namespace {

std::mutex locations_lock;
std::vector<std::string> latest_locations;  // guarded by locations_lock

}  // namespace

void remember_installed_locations(const nlohmann::json& entries) {
  std::vector<std::string> locations;
  for (const nlohmann::json& entry : entries) {
    if (!entry.is_object()) continue;
    const auto location = entry.find("location");
    if (location != entry.end() && location->is_string()) locations.push_back(location->get<std::string>());
  }
  std::lock_guard hold(locations_lock);
  latest_locations = std::move(locations);
}

std::vector<std::string> installed_locations() {
  std::lock_guard hold(locations_lock);
  return latest_locations;
}

}  // namespace kovel::bodrin
