// Keyboard accelerators as pages write them ("CmdOrCtrl+Shift+K"), read
// into GTK's key and modifier mask with gtk_accelerator_parse.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "util/result.h"

namespace kovel::shell::builtin {

struct Accelerator {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);

  bool operator==(const Accelerator&) const = default;
};

// Modifiers first, the key last, joined by "+"; names are case-insensitive.
// "CmdOrCtrl" and "Ctrl" are Control here, "Cmd", "Super" and "Meta" the
// Super key, "Alt" and "Option" Alt.
Result<Accelerator> read_accelerator(std::string_view text);

}  // namespace kovel::shell::builtin
