#include "shell/gtk/gtk_local_scheme.h"

#include <string>

#include "config/local_origin.h"

namespace kovel::shell::gtk {
namespace {

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const config::AssetProvider*>(data);
  auto response = config::serve_local(assets, webkit_uri_scheme_request_get_path(request));
  if (!response) {
    GError* failure = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not among the local pages",
                                  webkit_uri_scheme_request_get_uri(request));
    webkit_uri_scheme_request_finish_error(request, failure);
    g_error_free(failure);
    return;
  }
  // The stream owns the body from here on.
  const auto size = static_cast<gint64>(response->body.size());
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  const std::string content_type(response->content_type);
  webkit_uri_scheme_request_finish(request, stream, size, content_type.c_str());
  g_object_unref(stream);
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, const config::AssetProvider& assets) {
  const std::string scheme(config::local_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_request,
                                         const_cast<config::AssetProvider*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kovel::shell::gtk
