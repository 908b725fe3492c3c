// The shell's local origin on a WebKit web context: a URI scheme whose
// pages come from the embedded assets.
#pragma once

#include <webkit2/webkit2.h>

#include "config/assets.h"

namespace kovel::shell::gtk {

// The provider must outlive the context.
void register_local_scheme(WebKitWebContext* context, const config::AssetProvider& assets);

}  // namespace kovel::shell::gtk
