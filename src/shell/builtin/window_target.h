// What the window and webview groups share: which window a call is about.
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

}  // namespace kovel::shell::builtin
