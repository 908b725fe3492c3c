// The web error status that the shell reports for a page load that failed,
// read from the GError that WebKitGTK gives with its load-failed signal.
#pragma once

#include <glib.h>

namespace kovel::shell::gtk {

inline constexpr int web_error_unknown = 0;
inline constexpr int web_error_certificate_invalid = 5;
inline constexpr int web_error_timeout = 7;
inline constexpr int web_error_cannot_connect = 12;
inline constexpr int web_error_host_not_resolved = 13;
inline constexpr int web_error_cancelled = 14;

int web_error_status(const GError* failure);

}  // namespace kovel::shell::gtk
