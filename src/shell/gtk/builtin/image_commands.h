// The image group. Pixels travel as base64 text (RFC 4648, with padding) of
// 8-bit RGBA with straight alpha, rows top to bottom; sizes in pixels.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// "image:from_rgba"  {rgba, width, height} → rid
// "image:from_bytes" {bytes: base64 of an encoded image (PNG, JPEG, …)} → rid
// "image:from_path"  {path} → rid
// "image:rgba"       {rid} → base64 text
// "image:size"       {rid} → {width, height}
std::span<const CommandSpec> image_builtin_commands();

}  // namespace kovel::shell::builtin
