// The window system's geometry as commands answer it: {"x","y"},
// {"width","height"} and {"position","size"}, in logical pixels.
#pragma once

#include <nlohmann/json.hpp>

#include "shell/backend.h"

namespace kovel::shell {

void to_json(nlohmann::json& out, const LogicalPosition& position);
void to_json(nlohmann::json& out, const LogicalSize& size);
void to_json(nlohmann::json& out, const LogicalRect& rect);
// {"name","position","size","scale_factor","work_area"}; no name is null.
void to_json(nlohmann::json& out, const Monitor& monitor);

}  // namespace kovel::shell
