// The baseline for the whole-program figures: one maximised GTK window with a
// WebKitGTK view and nothing else. It opens the address it is given, answers
// every "raw" script message with null at once, and writes on standard error
// when the page has loaded. KOVEL_TEST_PROXY and KOVEL_TEST_CA route it
// through the loopback platform the way the shell's test build is routed.
//   bench_bare_webview ADDRESS
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

gboolean answer_null(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* null = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, null);
  g_object_unref(null);
  return TRUE;
}

// On the system-wide monotonic clock, so the driver needs no reading delay.
void say_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "bare: page loaded at %lld ns\n", now.tv_sec * 1000000000LL + now.tv_nsec);
}

gboolean say_failed(WebKitWebView*, WebKitLoadEvent, gchar* address, GError* failure, gpointer) {
  std::fprintf(stderr, "bare: %s failed: %s\n", address, failure->message);
  return FALSE;
}

void use_test_network(WebKitWebContext* context, const char* address) {
  if (const char* proxy = std::getenv("KOVEL_TEST_PROXY"); proxy && *proxy) {
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy, nullptr);
    webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
  }
  const char* pem_file = std::getenv("KOVEL_TEST_CA");
  if (!pem_file || !*pem_file) return;
  GError* failure = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(pem_file, &failure);
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  if (certificate && uri) {
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));
  } else if (failure) {
    std::fprintf(stderr, "bare: KOVEL_TEST_CA %s: %s\n", pem_file, failure->message);
    g_error_free(failure);
  }
  if (uri) g_uri_unref(uri);
  if (certificate) g_object_unref(certificate);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
    return 2;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  use_test_network(context, argv[1]);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::raw", G_CALLBACK(answer_null), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "raw", nullptr);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_signal_connect(view, "load-changed", G_CALLBACK(say_loaded), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(say_failed), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);

  webkit_web_view_load_uri(view, argv[1]);
  gtk_main();
  return 0;
}
