// Reading the engine's answers: its state as "--kovel-info" prints it, and
// the passwords it takes.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace kovel::remote {

// The first line of the output that is a JSON object, with "installed" set
// and "id" kept only while "service" is true; unusable output gives
// {"id": null, "installed": true}.
nlohmann::json engine_state(std::string_view output);

// 8 characters or more, at most 128 bytes, and no quote of either kind.
bool is_acceptable_password(std::string_view password);

}  // namespace kovel::remote
