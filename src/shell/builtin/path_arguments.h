// Path arguments: text that must be valid UTF-8 and hold no NUL character,
// since neither survives the way to the file system and back to the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/command.h"

namespace kovel::shell::builtin {

// Throw CallError naming the command and the key when a path is unfit.
std::string path_argument(const CommandContext& context, std::string_view key);
std::vector<std::string> path_list_argument(const CommandContext& context, std::string_view key);

}  // namespace kovel::shell::builtin
