#include "shell/builtin/geometry_json.h"

namespace kovel::shell {

void to_json(nlohmann::json& out, const LogicalPosition& position) { out = {{"x", position.x}, {"y", position.y}}; }

void to_json(nlohmann::json& out, const LogicalSize& size) { out = {{"width", size.width}, {"height", size.height}}; }

void to_json(nlohmann::json& out, const LogicalRect& rect) { out = {{"position", rect.position}, {"size", rect.size}}; }

void to_json(nlohmann::json& out, const Monitor& monitor) {
  out = {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json()},
         {"position", monitor.bounds.position},
         {"size", monitor.bounds.size},
         {"scale_factor", monitor.scale_factor},
         {"work_area", monitor.work_area}};
}

}  // namespace kovel::shell
