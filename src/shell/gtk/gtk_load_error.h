// The web error status that the shell reports for a page load that failed,
// read from the GError that WebKitGTK gives with its load-failed signal.
#pragma once

#include <glib.h>

#include "shell/backend.h"

namespace kovel::shell::gtk {

WebErrorStatus web_error_status(const GError* failure);

}  // namespace kovel::shell::gtk
