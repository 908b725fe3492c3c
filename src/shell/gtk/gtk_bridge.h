// The invoke bridge of one webview. The bridge script, injected into the top
// frame only, hands each call to the bridge relay, which posts it to a script
// message handler with reply that exists only in the relay's script world;
// the call must carry this webview's key. Who called is decided here, from the
// window that holds the webview and the page it has committed, never from the
// message. Every message is answered exactly once, on the main thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/gtk/committed_page.h"
#include "shell/gtk/invoke_message.h"

namespace kovel::shell::gtk {

// An answer's JSON text as a script string of the context, as it crosses to
// the page: read from its bytes, which is several times quicker on the main
// thread than from a C string.
JSCValue* answer_script_string(JSCContext* context, std::span<const std::uint8_t> envelope);

class InvokeBridge {
 public:
  // `invoke` is read at every call, so it may be set later, and must outlive
  // the bridge. After the bridge script run the groups of the global page API
  // object (when the configuration switches it on), the drag-region script
  // and then the initialization script.
  InvokeBridge(std::string window_label, std::string key, std::string_view initialization_script, bool global_page_api,
               const InvokeHandler& invoke);
  ~InvokeBridge();
  InvokeBridge(const InvokeBridge&) = delete;
  InvokeBridge& operator=(const InvokeBridge&) = delete;

  // The content manager that the served webview must be made with.
  WebKitUserContentManager* content_manager() const { return content_; }
  // Follows the webview's pages from now on; once, before it loads any.
  void serve(WebKitWebView* view);
  config::CallOrigin committed_origin() const { return page_.origin(); }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_address_changed(GObject* view, GParamSpec*, gpointer self);

  void receive(JSCValue* message, WebKitScriptMessageReply* webkit_reply);
  Reply answer_channel(JSCValue* message, WebKitScriptMessageReply* webkit_reply) const;

  std::string window_label_;
  std::string key_;
  const InvokeHandler& invoke_;
  WebKitUserContentManager* content_;
  WebKitWebView* view_ = nullptr;
  CommittedPage page_;
};

}  // namespace kovel::shell::gtk
