#include "shell/gtk/gtk_load_error.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace kovel::shell::gtk {
namespace {

// WebKit passes on the network layer's own error domain and code (GIO and
// GLib's resolver under libsoup), except for the failures it makes itself.
struct ErrorMapping {
  GQuark (*domain)();
  int code;  // any code of the domain when negative
  WebErrorStatus status;
};

constexpr int any_code = -1;

const ErrorMapping error_mappings[] = {
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_CANCELLED, WebErrorStatus::cancelled},
    // Loads the engine ends on purpose, no network failure: a navigation
    // turned into a download, or media that a plugin takes over.
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, WebErrorStatus::cancelled},
    {webkit_plugin_error_quark, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, WebErrorStatus::cancelled},
    {g_io_error_quark, G_IO_ERROR_CANCELLED, WebErrorStatus::cancelled},
    {g_resolver_error_quark, G_RESOLVER_ERROR_NOT_FOUND, WebErrorStatus::host_not_resolved},
    {g_resolver_error_quark, G_RESOLVER_ERROR_TEMPORARY_FAILURE, WebErrorStatus::host_not_resolved},
    {g_io_error_quark, G_IO_ERROR_HOST_NOT_FOUND, WebErrorStatus::host_not_resolved},
    {g_io_error_quark, G_IO_ERROR_CONNECTION_REFUSED, WebErrorStatus::cannot_connect},
    {g_io_error_quark, G_IO_ERROR_HOST_UNREACHABLE, WebErrorStatus::cannot_connect},
    {g_io_error_quark, G_IO_ERROR_NETWORK_UNREACHABLE, WebErrorStatus::cannot_connect},
    {g_io_error_quark, G_IO_ERROR_PROXY_FAILED, WebErrorStatus::cannot_connect},
    {g_io_error_quark, G_IO_ERROR_TIMED_OUT, WebErrorStatus::timeout},
    {g_tls_error_quark, any_code, WebErrorStatus::certificate_invalid},
};

}  // namespace

WebErrorStatus web_error_status(const GError* failure) {
  if (!failure) return WebErrorStatus::unknown;
  for (const ErrorMapping& mapping : error_mappings) {
    if (failure->domain != mapping.domain()) continue;
    if (mapping.code == any_code || failure->code == mapping.code) return mapping.status;
  }
  return WebErrorStatus::unknown;
}

}  // namespace kovel::shell::gtk
