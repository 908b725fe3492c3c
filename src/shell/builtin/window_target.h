// What the window and webview groups share: which window a call is about,
// and their errors, which begin with the command's name.
#pragma once

#include <string>

#include "shell/command.h"

namespace kovel::shell::builtin {

// The window that the `label` argument names, else the calling one. Each
// window holds one webview, under the window's label.
inline std::string target_label(const CommandContext& context) {
  if (auto label = context.args().optional_text("label")) return std::move(*label);
  return context.window_label();
}

inline Error command_error(const CommandContext& context, std::string_view reason) {
  return error(fmt::format("{}: {}", context.command(), reason));
}

}  // namespace kovel::shell::builtin
