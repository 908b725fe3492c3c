#include "shell/gtk/page_event.h"

#include <algorithm>

#include <fmt/format.h>

namespace kovel::shell::gtk {
namespace {

bool is_event_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}

std::string as_script_value(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool is_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), is_event_name_character);
}

Result<std::string> page_event_script(std::string_view event, const nlohmann::json& payload) {
  if (!is_event_name(event)) return error(fmt::format("invalid event name {}", event));
  // JSON text is a script expression, so the name and payload need no other quoting.
  return fmt::format("window.__KOVEL_IPC__&&window.__KOVEL_IPC__.dispatch({}, {})",
                     as_script_value(nlohmann::json(std::string(event))), as_script_value(payload));
}

}  // namespace kovel::shell::gtk
