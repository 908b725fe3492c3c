// The machine's command shells: which the page may choose from, and what a
// shell is started with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovel::terminal {

// The user's login shell: the passwd entry's, else $SHELL, else /bin/sh.
std::string login_shell();

// The login shell first, always; then each existing, executable entry of
// the shells file in its order, nologin and false left out, one entry per
// canonical path. Each is {id, name, path}.
nlohmann::json shell_entries(const std::string& login, const std::filesystem::path& shells_file = "/etc/shells");

// PowerShell wants "-NoLogo"; every other shell starts with no argument.
std::optional<std::string> shell_argument(std::string_view program);

}  // namespace kovel::terminal
