// The webview group: a page lists the webviews, reads where its webview
// sits in its window, and opens or closes the web inspector.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// Every command but list takes an optional `label` (absent: the calling
// webview). Logical pixels, within the window's content area.
// "webview:list" {} → [{label, window_label}]
// "webview:position" → {x, y}
// "webview:size" → {width, height}
// "webview:toggle_devtools" → null
std::span<const CommandSpec> webview_builtin_commands();

}  // namespace kovel::shell::builtin
