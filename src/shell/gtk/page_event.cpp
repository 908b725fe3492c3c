#include "shell/gtk/page_event.h"

#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include "shell/event_name.h"

namespace kovel::shell::gtk {
namespace {

constexpr std::string_view dispatch_call = "window.__KOVEL_IPC__&&window.__KOVEL_IPC__.dispatch(";

// JSON text is a script value; a JSON string is a string literal.
std::string as_script_value(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string as_script_string(std::string_view text) { return as_script_value(nlohmann::ordered_json(text)); }

}  // namespace

Result<PageEventScript> PageEventScript::make(std::string_view event, const nlohmann::ordered_json& payload) {
  if (!is_event_name(event)) return error(fmt::format("invalid event name {}", event));
  PageEventScript script;
  std::string value = as_script_value(payload);
  // As an object literal, a "__proto__" key would set the payload's
  // prototype; such a payload goes as its JSON text, which the page parses.
  // Only a key or a whole string value can hold that text, quotes and all.
  const bool as_text = value.find("\"__proto__\"") != std::string::npos;
  if (as_text) value = as_script_string(value);
  script.after_origin_ = fmt::format(",{},{}{})", as_script_string(event), value, as_text ? ",true" : "");
  return script;
}

std::string PageEventScript::for_origin(std::string_view origin) const {
  std::string script(dispatch_call);
  const std::string origin_literal = as_script_string(origin);
  script.reserve(script.size() + origin_literal.size() + after_origin_.size());
  script += origin_literal;
  script += after_origin_;
  return script;
}

std::string engine_origin(const url::Url& page) {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(page.href().c_str());
  // Without a host ("about:blank", "data:"), the page's origin is opaque.
  const char* host = webkit_security_origin_get_host(origin);
  char* text = host && *host ? webkit_security_origin_to_string(origin) : nullptr;
  std::string written = text ? text : "null";
  g_free(text);
  webkit_security_origin_unref(origin);
  return written;
}

}  // namespace kovel::shell::gtk
