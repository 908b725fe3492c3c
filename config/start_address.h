// The rules that read the compiled start address: the deep link that may
// replace it as the main window's first page, and the panel gates that
// enable a command family for the whole build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel::config {

// The main window's start address: the first command-line argument when it
// is an https address on the compiled start address's host, kept as written;
// else the compiled start address.
std::string deep_link_start_address(std::optional<std::string_view> first_argument);

enum class Panel { file_manager, terminal, system_monitor, security_suite, remote_desktop };

// "/app/file-manager" and so on: searched for in the start address, case-sensitively, anywhere.
std::string_view panel_path(Panel panel);
bool names_panel(std::string_view start_address, Panel panel);

// Whether this build's compiled start address names the panel.
bool edition_has(Panel panel);

// Succeeds in the panel's own edition; elsewhere fails with the family's refusal.
Result<void> panel_gate(Panel panel);

}  // namespace kovel::config
