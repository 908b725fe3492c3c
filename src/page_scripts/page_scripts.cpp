#include "page_scripts/page_scripts.h"

#include <cstddef>

#include "config/build_settings.h"
#include "embedded/page_script.h"

namespace kovel::page_scripts {
namespace {

// Each placeholder is a whole string literal in its script, so the value
// that replaces it is a literal too.
constexpr std::string_view key_placeholder = "\"__KOVEL_BRIDGE_KEY__\"";
constexpr std::string_view domain_placeholder = "\"__KOVEL_PLATFORM_DOMAIN__\"";
constexpr std::string_view limit_placeholder = "\"__KOVEL_PAYLOAD_LIMIT__\"";

std::string_view script(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

std::string with_literal(std::string_view text, std::string_view placeholder, std::string_view value) {
  std::string out(text);
  const std::size_t at = out.find(placeholder);
  if (at != std::string::npos) out.replace(at, placeholder.size(), js_string(value));
  return out;
}

std::string build_block() {
  using namespace kovel::embedded;
  std::string out = with_literal(script(page_script_desktop_bridge, page_script_desktop_bridge_size),
                                 domain_placeholder, config::platform_domain);
  out += script(page_script_scope_guard, page_script_scope_guard_size);
  out += with_literal(script(page_script_app_store_bridge, page_script_app_store_bridge_size), domain_placeholder,
                      config::platform_domain);
  out += script(page_script_app_ready, page_script_app_ready_size);
  return out;
}

}  // namespace

std::string_view bridge_script() {
  using namespace kovel::embedded;
  return script(page_script_bridge, page_script_bridge_size);
}

std::string bridge_relay_script(std::string_view key, std::size_t payload_limit) {
  using namespace kovel::embedded;
  const std::string with_key =
      with_literal(script(page_script_bridge_relay, page_script_bridge_relay_size), key_placeholder, key);
  return with_literal(with_key, limit_placeholder, std::to_string(payload_limit));
}

std::string_view page_api_script() {
  using namespace kovel::embedded;
  return script(page_script_page_api, page_script_page_api_size);
}

std::string_view drag_region_script() {
  using namespace kovel::embedded;
  return script(page_script_drag_region, page_script_drag_region_size);
}

const std::string& block() {
  static const std::string text = build_block();
  return text;
}

}  // namespace kovel::page_scripts
