#include "security_suite/firewall.h"

#include <fmt/format.h>

#include "platform/process.h"
#include "security_suite/outside_output.h"
#include "util/os_error.h"
#include "util/unicode_text.h"
#include "util/utf8.h"

namespace kovel::security_suite {
namespace {

bool is_control(char32_t character) { return character < 0x20 || (character >= 0x7f && character <= 0x9f); }

// The first code point of a well-formed sequence.
char32_t decode(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t value = lead & (0x7f >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i)
    value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3f);
  return value;
}

}  // namespace

nlohmann::json parse_netsh_rules(std::string_view output) {
  nlohmann::json rules = nlohmann::json::array();
  for (const std::string& line : output_lines(output))
    if (line.find("Rule Name") != std::string::npos) rules.push_back({{"name", trim_white_space(line)}});
  return rules;
}

std::string_view rule_verb(std::string_view action) { return action == "allow" ? "allow" : "block"; }

Result<void> check_rule_name(std::string_view name) {
  if (name.empty()) return error("firewall rule name is empty");
  std::string_view rest = name;
  while (!rest.empty()) {
    const utf8::Sequence sequence = utf8::read_sequence(rest);
    const std::string_view bytes = rest.substr(0, sequence.bytes);
    rest.remove_prefix(sequence.bytes);
    if (!sequence.well_formed) return error("firewall rule name is not valid text");
    const char32_t character = decode(bytes);
    if (character == '=' || character == '"' || is_control(character))
      return error("firewall rule name may not hold \"=\", a quote or control characters");
  }
  return {};
}

std::vector<std::string> show_rules_argv() { return {"netsh", "advfirewall", "firewall", "show", "rule"}; }

std::vector<std::string> add_rule_argv(const std::string& name, std::string_view verb) {
  return {"netsh", "advfirewall", "firewall", "add", "rule", "name=", name, "dir=in", "action=", std::string(verb)};
}

Result<nlohmann::json> firewall_rules(const platform::CaptureLimits& limits) {
  const auto ran = platform::run_bounded(show_rules_argv(), limits);
  if (!ran) {
    if (ran.error() == program_not_found) return nlohmann::json::array();
    return error(ran.error());
  }
  return parse_netsh_rules(ran->output);
}

Result<void> add_inbound_rule(const std::string& name, std::string_view verb, const platform::CaptureLimits& limits) {
  const auto ran = platform::run_bounded(add_rule_argv(name, verb), limits);
  if (!ran) return error(ran.error());
  if (ran->exit_code == 0) return {};
  // netsh tells why on its standard output; some failures only on the other.
  const std::string output = utf8::replace_invalid(ran->output);
  const std::string errors = utf8::replace_invalid(ran->errors);
  std::string_view why = trim_white_space(output);
  if (why.empty()) why = trim_white_space(errors);
  if (why.empty()) return error(fmt::format("netsh could not add the rule (exit code {})", ran->exit_code));
  return error(fmt::format("netsh could not add the rule (exit code {}): {}", ran->exit_code, why));
}

}  // namespace kovel::security_suite
