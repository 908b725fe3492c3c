#include "security_suite/mirror_probe.h"

#include <fmt/format.h>

#include "config/build_settings.h"
#include "platform/process.h"
#include "util/unicode_text.h"
#include "util/utf8.h"

namespace kovel::security_suite {

std::string mirror_address() { return fmt::format("https://{}/clamav", config::web_host); }

std::vector<std::string> probe_argv(const std::string& address) {
  return {"curl", "-q", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5", address};
}

bool is_online(std::string_view output) { return trim_white_space(utf8::replace_invalid(output)) == "200"; }

bool probe_mirror(const std::string& address, const platform::CaptureLimits& limits) {
  const auto ran = platform::run_bounded(probe_argv(address), limits);
  return ran && is_online(ran->output);
}

}  // namespace kovel::security_suite
