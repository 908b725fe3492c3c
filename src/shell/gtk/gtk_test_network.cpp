#include "shell/gtk/gtk_test_network.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "config/build_settings.h"

namespace kovel::shell::gtk {
namespace {

void route_through_proxy(WebKitWebContext* context, const char* proxy) {
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy, nullptr);
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}

void trust_certificate(WebKitWebContext* context, const char* pem_file) {
  GError* failure = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(pem_file, &failure);
  if (!certificate) {
    // A test build that cannot read its certificate fails every platform
    // page; say why where the test log shows it.
    fmt::print(stderr, "KOVEL_TEST_CA {}: {}\n", pem_file, failure->message);
    g_error_free(failure);
    return;
  }
  for (const std::string_view host : {config::web_host, config::subsite_host}) {
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, std::string(host).c_str());
  }
  g_object_unref(certificate);
}

}  // namespace

void apply_test_network(WebKitWebContext* context) {
  if (const char* proxy = std::getenv("KOVEL_TEST_PROXY"); proxy && *proxy) route_through_proxy(context, proxy);
  if (const char* pem_file = std::getenv("KOVEL_TEST_CA"); pem_file && *pem_file) trust_certificate(context, pem_file);
}

}  // namespace kovel::shell::gtk
