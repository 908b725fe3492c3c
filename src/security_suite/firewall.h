// Firewall rules through netsh: listing them and adding an inbound one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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

// The rules netsh lists; none when it cannot run.
nlohmann::json firewall_rules();

// Adds the rule; fails with "program not found" without netsh and with a
// clear text when netsh refuses.
Result<void> add_inbound_rule(const std::string& name, std::string_view verb);

}  // namespace kovel::security_suite
