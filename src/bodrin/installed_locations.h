// The folders that the latest installed-programs list named, kept for the
// process so that a launch can be held to them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kovel::bodrin {

// Keeps the "location" of each entry, in place of those kept before.
void remember_installed_locations(const nlohmann::json& entries);

std::vector<std::string> installed_locations();

}  // namespace kovel::bodrin
