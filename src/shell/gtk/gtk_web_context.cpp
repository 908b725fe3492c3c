#include "shell/gtk/gtk_web_context.h"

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

void WebContext::clear_website_data() const {
  webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(context_), WEBKIT_WEBSITE_DATA_ALL,
                                    0, nullptr, nullptr, nullptr);
}

}  // namespace kovel::shell::gtk
