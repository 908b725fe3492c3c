// The script that hands one shell event to the listeners of a page, through
// the page interface that the bridge script defines.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kovel::shell::gtk {

// Fails when the name is not an event name.
Result<std::string> page_event_script(std::string_view event, const nlohmann::ordered_json& payload);

}  // namespace kovel::shell::gtk
