// The app store's silent installer run: "cmd" starts the installer and
// waits for it; the downloaded file goes once it has run.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "util/result.h"

namespace kovel::bodrin {

// The program and arguments of the run, by the installer's kind.
std::vector<std::string> store_installer_argv(const std::filesystem::path& installer);

// Blocking: {"exit": the code of "cmd"}, or the text of a start failure
// (the file then stays).
Result<nlohmann::json> run_installer_task(const std::filesystem::path& installer);

}  // namespace kovel::bodrin
