// The one WebKit web context that every webview of the shell shares: the
// local scheme, the website data and, in test builds, the test network.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "config/assets.h"
#include "util/result.h"

namespace kovel::shell::gtk {

class WebContext {
 public:
  // The provider must outlive the context.
  explicit WebContext(const config::AssetProvider& assets);
  ~WebContext();
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  // A new webview on this context that runs with the given content manager;
  // the reference is floating, as a new widget's is.
  WebKitWebView* new_view(WebKitUserContentManager* content) const;
  // Every kind of website data of every page (cookies, storage, caches);
  // `done` runs on the main thread once it is gone, or with why its
  // clearing failed.
  void clear_website_data(std::function<void(Result<void>)> done) const;

 private:
  WebKitWebContext* context_;
};

}  // namespace kovel::shell::gtk
