#include "shell/gtk/page_event.h"

#include <fmt/format.h>

#include "shell/event_name.h"

namespace kovel::shell::gtk {
namespace {

std::string as_script_value(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<std::string> page_event_script(std::string_view event, const nlohmann::ordered_json& payload) {
  if (!is_event_name(event)) return error(fmt::format("invalid event name {}", event));
  // A JSON string is a script string literal. The payload goes as its JSON
  // text, which the page reads with JSON.parse: as an object literal, a
  // "__proto__" key would set the payload's prototype.
  return fmt::format("window.__KOVEL_IPC__&&window.__KOVEL_IPC__.dispatch({}, {})",
                     as_script_value(nlohmann::ordered_json(std::string(event))),
                     as_script_value(nlohmann::ordered_json(as_script_value(payload))));
}

}  // namespace kovel::shell::gtk
