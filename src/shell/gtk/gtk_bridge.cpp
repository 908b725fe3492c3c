#include "shell/gtk/gtk_bridge.h"

#include <memory>

#include "page_scripts/page_scripts.h"
#include "shell/gtk/gtk_main_context.h"
#include "shell/gtk/invoke_message.h"
#include "shell/gtk/message_reader.h"
#include "shell/payload.h"

namespace kovel::shell::gtk {
namespace {

constexpr const char* handler_name = "kovel";
// The script world of the bridge relay, where alone the message handler
// exists: neither the page's own scripts nor any frame's can post to it.
constexpr const char* relay_world = "kovel-bridge";

void add_top_frame_script(WebKitUserContentManager* content, const std::string& source, const char* world = nullptr) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The page's promise, held until the call settles. The answer goes back as
// its JSON text, which the bridge script parses: a string crosses to the web
// process at a fraction of the cost of an object built from that text.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {
    g_weak_ref_init(&view_, view);
  }
  ~PendingReply() {
    g_weak_ref_clear(&view_);
    g_object_unref(context_);
    webkit_script_message_reply_unref(reply_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // On the main thread. A webview that is gone has no page left to answer.
  void settle(std::span<const std::uint8_t> envelope) {
    GObject* view = static_cast<GObject*>(g_weak_ref_get(&view_));
    if (!view) return;
    JSCValue* value = answer_script_string(context_, envelope);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    g_object_unref(view);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  GWeakRef view_;
};

Result<InvokeMessage> read_message(JSCValue* message, const InvokeHandler& handler) {
  auto text = read_message_text(message, handler.base64_data_commands);
  if (!text) return error(text.error());
  auto read = read_invoke_message(std::move(text->command), text->arguments);
  if (read) read->decoded_data = std::move(text->data);
  return read;
}

}  // namespace

JSCValue* answer_script_string(JSCContext* context, std::span<const std::uint8_t> envelope) {
  GBytes* bytes = g_bytes_new_static(envelope.data(), envelope.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

InvokeBridge::InvokeBridge(std::string window_label, std::string key, std::string_view initialization_script,
                           bool global_page_api, const InvokeHandler& invoke)
    : window_label_(std::move(window_label)),
      key_(std::move(key)),
      invoke_(invoke),
      content_(webkit_user_content_manager_new()) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, handler_name, relay_world);
  const std::string signal = std::string("script-message-with-reply-received::") + handler_name;
  g_signal_connect(content_, signal.c_str(), G_CALLBACK(on_message), this);
  add_top_frame_script(content_, page_scripts::bridge_relay_script(key_, max_payload_bytes), relay_world);
  add_top_frame_script(content_, std::string(page_scripts::bridge_script()));
  if (global_page_api) add_top_frame_script(content_, std::string(page_scripts::page_api_script()));
  add_top_frame_script(content_, std::string(page_scripts::drag_region_script()));
  if (!initialization_script.empty()) add_top_frame_script(content_, std::string(initialization_script));
}

InvokeBridge::~InvokeBridge() {
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(content_);
  if (!view_) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

void InvokeBridge::serve(WebKitWebView* view) {
  view_ = WEBKIT_WEB_VIEW(g_object_ref(view));
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(on_address_changed), this);
}

gboolean InvokeBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) {
  static_cast<InvokeBridge*>(self)->receive(message, reply);
  return TRUE;
}

void InvokeBridge::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* address = webkit_web_view_get_uri(view);
  static_cast<InvokeBridge*>(self)->page_.committed(address ? address : "");
}

void InvokeBridge::on_address_changed(GObject* view, GParamSpec*, gpointer self) {
  const char* address = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
  static_cast<InvokeBridge*>(self)->page_.address_changed(address ? address : "");
}

void InvokeBridge::receive(JSCValue* message, WebKitScriptMessageReply* webkit_reply) {
  Reply reply = answer_channel(message, webkit_reply);
  if (!carries_key(message, key_)) {
    reply.reject(std::string(invalid_invoke_message));
    return;
  }
  auto read = read_message(message, invoke_);
  if (!read) {
    reply.reject(read.error());
    return;
  }
  // Without a handler yet, the reply's own destructor rejects the call.
  if (!invoke_.invoke) return;
  // The shell stamps the call with the origin it admits it for.
  invoke_.invoke(Call{std::move(read->command), std::move(read->payload), std::move(reply), window_label_,
                      window_label_, std::nullopt, std::move(read->decoded_data)},
                 page_.origin());
}

Reply InvokeBridge::answer_channel(JSCValue* message, WebKitScriptMessageReply* webkit_reply) const {
  auto pending = std::make_shared<PendingReply>(webkit_reply, jsc_value_get_context(message), view_);
  // Settled on the main thread at once, without waiting for the loop's next
  // turn; from another thread the pending reply moves into a posted task, so
  // that its WebKit objects are released on the main thread.
  return Reply([pending = std::move(pending)](Answer answer) mutable {
    std::vector<std::uint8_t> envelope = answer_envelope(std::move(answer));
    if (g_main_context_is_owner(g_main_context_default())) {
      pending->settle(envelope);
      return;
    }
    post_to_main_context([pending = std::move(pending), envelope = std::move(envelope)] { pending->settle(envelope); });
  });
}

}  // namespace kovel::shell::gtk
