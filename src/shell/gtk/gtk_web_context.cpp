#include "shell/gtk/gtk_web_context.h"

#include <memory>

#include "shell/gtk/gtk_local_scheme.h"
#ifdef KOVEL_TEST_BUILD
#include "shell/gtk/gtk_test_network.h"
#endif

namespace kovel::shell::gtk {

WebContext::WebContext(const config::AssetProvider& assets) : context_(webkit_web_context_new()) {
  register_local_scheme(context_, assets);
#ifdef KOVEL_TEST_BUILD
  apply_test_network(context_);
#endif
}

WebContext::~WebContext() { g_object_unref(context_); }

WebKitWebView* WebContext::new_view(WebKitUserContentManager* content) const {
  return WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
}

void WebContext::clear_website_data(std::function<void()> done) const {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context_);
  auto* waiting = new std::function<void()>(std::move(done));
  webkit_website_data_manager_clear(
      manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
        // A failure is the caller's to ignore; either way the clearing is over.
        g_autoptr(GError) failure = nullptr;
        webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &failure);
        (*done)();
      },
      waiting);
}

}  // namespace kovel::shell::gtk
