// The platform's programs installed on the machine, as their uninstall
// entries in the registry describe them, read through a hidden PowerShell
// query. Builds on platform/process.
#pragma once

#include <nlohmann/json.hpp>

namespace kovel::bodrin {

// The entries ({"icon", "key", "location", "name", "version"}) in the order
// the query wrote them; an empty array whenever the query gives nothing usable.
nlohmann::json installed_programs_task();

// An entry with an empty location gets its icon's folder as location.
nlohmann::json fill_location(nlohmann::json entry);

}  // namespace kovel::bodrin
