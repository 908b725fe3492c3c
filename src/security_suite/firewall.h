// Firewall rules through netsh: listing them and adding an inbound one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "util/result.h"

namespace kovel::security_suite {

// Every line that holds "Rule Name", trimmed, as {"name": line}.
nlohmann::json parse_netsh_rules(std::string_view output);

// "allow" for exactly "allow", "block" for anything else.
std::string_view rule_verb(std::string_view action);

// Refuses a rule name that netsh would read as more than a name: empty, or
// holding "=", a quote or a control character.
Result<void> check_rule_name(std::string_view name);

std::vector<std::string> show_rules_argv();
std::vector<std::string> add_rule_argv(const std::string& name, std::string_view verb);

// How long netsh may take and how much it may print; a listing of thousands
// of rules stays far below both.
inline constexpr platform::CaptureLimits netsh_limits{std::chrono::seconds(10), std::size_t{8} * 1024 * 1024};

// The rules netsh lists; none without netsh, the run's text when netsh
// passes a limit.
Result<nlohmann::json> firewall_rules(const platform::CaptureLimits& limits = netsh_limits);

// Adds the rule; fails with "program not found" without netsh, with a clear
// text when netsh refuses and with the run's text when it passes a limit.
Result<void> add_inbound_rule(const std::string& name, std::string_view verb,
                              const platform::CaptureLimits& limits = netsh_limits);

}  // namespace kovel::security_suite
