// The path group: well-known directories and path text with "/" as the
// separator. Every path argument must be valid UTF-8 without NUL.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// "path:base_directory" {directory} → text (names in base_directories.h)
// "path:resolve"   {paths: [text]} → absolute text, against the current directory
// "path:normalize" {path} → text
// "path:join"      {paths: [text]} → text
// "path:dirname", "path:extname" {path} → text
// "path:basename"  {path, ext?} → text
// "path:is_absolute" {path} → boolean
std::span<const CommandSpec> path_builtin_commands();

}  // namespace kovel::shell::builtin
