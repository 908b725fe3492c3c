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

void WebContext::clear_website_data(std::function<void(Result<void>)> done) const {
  using Done = std::function<void(Result<void>)>;
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context_);
  webkit_website_data_manager_clear(
      manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Done> done(static_cast<Done*>(data));
        g_autoptr(GError) failure = nullptr;
        if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &failure)) {
          (*done)({});
          return;
        }
        (*done)(error(failure ? failure->message : "the website data was not cleared"));
      },
      new Done(std::move(done)));
}

}  // namespace kovel::shell::gtk
