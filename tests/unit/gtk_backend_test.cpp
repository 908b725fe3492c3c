// The GTK backend on a real WebKit: windows on the local origin, page calls
// through the invoke bridge and what the bridge refuses, requests from other
// threads, load failures. The window cases need a display (the test scripts
// run them under Xvfb); the message and error mappings run anywhere.
#include <gtest/gtest.h>

#include <cstring>

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>

#include <fmt/format.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/default_icon.h"
#include "config/local_origin.h"
#include "shell/gtk/committed_page.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/gtk_load_error.h"
#include "shell/gtk/invoke_message.h"
#include "shell/gtk/page_event.h"
#include "shell/payload.h"
#include "shell/written_json.h"
#include "util/base64.h"

// Under LeakSanitizer: the font configuration and the script engine keep
// their caches, and the accessibility bridge its D-Bus connection, until the
// process ends.
extern "C" const char* __lsan_default_suppressions() {
  // One pattern to a line, each matched by the sanitizer against the modules in a leak's
  // allocation stack, so leaks that do not pass through these libraries are still reported.
  return "leak:libfontconfig.so\nleak:libjavascriptcoregtk-4.1.so\nleak:libdbus-1.so\n";
}

namespace kovel::shell::gtk {
namespace {

using nlohmann::json;

TEST(WebErrorStatus, FollowsTheNetworkLayersFailure) {
  struct Case {
    GQuark domain;
    int code;
    WebErrorStatus status;
  };
  // A code means something only together with its domain. WEBKIT_NETWORK_ERROR_CANCELLED under the
  // network domain is a cancel, but the same number under the policy domain must come out as
  // unknown. A load interrupted by policy or handed to a plugin counts as cancelled too, since the
  // page did not fail to arrive through a network fault.
  const Case cases[] = {
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, WebErrorStatus::cancelled},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, WebErrorStatus::cancelled},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, WebErrorStatus::host_not_resolved},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, WebErrorStatus::cannot_connect},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, WebErrorStatus::timeout},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, WebErrorStatus::certificate_invalid},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, WebErrorStatus::unknown},
      {WEBKIT_POLICY_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, WebErrorStatus::unknown},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, WebErrorStatus::cancelled},
      {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, WebErrorStatus::cancelled},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, WebErrorStatus::unknown},
  };
  for (const Case& c : cases) {
    // The message is the same "x" throughout, so the mapping can only go by domain and code.
    GError* failure = g_error_new_literal(c.domain, c.code, "x");
    EXPECT_EQ(web_error_status(failure), c.status) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(failure);
  }
}

// What the page's dispatch receives when the engine runs the script: the
// origin, the name and the payload, as its value or, with a "__proto__" key,
// as its JSON text.
TEST(PageEventScript, HandsTheOriginNameAndPayloadToThePageAndRefusesOtherNames) {
  struct Case {
    std::string_view name;
    nlohmann::ordered_json payload;
    std::string_view received;  // the JSON text of the arguments dispatch gets
  };
  // The payloads are ones that could change meaning on the way through script source: quotes and a
  // closing script tag, the line separators U+2028 and U+2029, and a lone 0xff byte, which arrives
  // as U+FFFD. In a script's object literal a "__proto__" key would set the prototype instead of a
  // property, so such a payload goes as JSON text with a fourth argument, true. The bare string
  // "__proto__" takes the same route although it holds no key.
  const Case cases[] = {
      {"kovel://update-progress",
       {{"text", "a\"b</script>"}},
       R"(["https://a.test","kovel://update-progress",{"text":"a\"b</script>"}])"},
      {"pty-data",
       {{"data", "\xe2\x80\xa8 \xe2\x80\xa9 \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"}, {"id", 3}},
       R"(["https://a.test","pty-data",{"data":"\u2028 \u2029 سلام","id":3}])"},
      {"pty-data", std::string("\xff"), R"(["https://a.test","pty-data","\ufffd"])"},
      {"e", nlohmann::ordered_json::parse(R"({"__proto__":{"p":1},"z":"__proto__"})"),
       R"(["https://a.test","e","{\"__proto__\":{\"p\":1},\"z\":\"__proto__\"}",true])"},
      {"e", "__proto__", R"(["https://a.test","e","\"__proto__\"",true])"},
  };
  // Never released: torn down in a sanitized program, the engine's machine
  // trips the undefined-behaviour check on a shared pointer the two share.
  static JSCContext* const context = jsc_context_new();
  // A bare engine context has no window, so the global object stands in for it, and dispatch keeps
  // its whole argument list. That way a missing or extra argument shows up in the comparison as
  // well.
  JSCValue* ready = jsc_context_evaluate(
      context, "var window = this; window.__KOVEL_IPC__ = {dispatch: (...a) => { window.got = a; }};", -1);
  g_object_unref(ready);
  for (const Case& c : cases) {
    const auto script = PageEventScript::make(c.name, c.payload);
    ASSERT_TRUE(script) << c.name;
    const std::string text = script->for_origin("https://a.test");
    g_object_unref(jsc_context_evaluate(context, text.c_str(), static_cast<gssize>(text.size())));
    JSCValue* got = jsc_context_evaluate(context, "JSON.stringify(window.got)", -1);
    char* received = jsc_value_to_string(got);
    // Both sides are parsed before they are compared, so key order and the choice of escapes do
    // not matter, only the values.
    EXPECT_EQ(json::parse(received), json::parse(c.received)) << text;
    g_free(received);
    g_object_unref(got);
  }
  // A name that is empty, or holds a space, a quote, a bracket or a letter outside ASCII, must
  // yield no script at all; the null payload leaves the name as the only possible reason.
  for (const std::string_view name : {"", "a b", "a\"", "a'", "a);x(", "é"}) {
    EXPECT_FALSE(PageEventScript::make(name, nullptr)) << name;
  }
}

TEST(PageEventScript, NamesThePagesOriginAsThePageReadsIt) {
  // The default port is dropped, so https on 443 reads the same as without a port, while 8443
  // stays. A custom scheme keeps its scheme and host, and about: and data: pages have the opaque
  // origin, which a page reads as the text "null".
  const std::pair<const char*, const char*> cases[] = {
      {"kovel-local://localhost/index.html", "kovel-local://localhost"},
      {"https://web.kovel.test/app/x?q=1", "https://web.kovel.test"},
      {"https://web.kovel.test:443/", "https://web.kovel.test"},
      {"https://web.kovel.test:8443/", "https://web.kovel.test:8443"},
      {"about:blank", "null"},
      {"data:text/html,x", "null"},
  };
  for (const auto& [address, origin] : cases) EXPECT_EQ(engine_origin(url::parse(address).value()), origin) << address;
}

TEST(InvokeMessage, ReadsTheArgumentsTextWithinLimitsThatCountOnlyThePagesOwn) {
  const auto call = read_invoke_message("c", R"({"a":1})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->command, "c");
  EXPECT_EQ(std::get<json>(call->payload), json({{"a", 1}}));
  // A call sent without arguments reads as a null payload, not as an error.
  EXPECT_EQ(std::get<json>(read_invoke_message("c", std::nullopt)->payload), json(nullptr));

  // Levels of arrays, empty or around a number, and of objects.
  const auto arrays = [](std::size_t levels, std::string_view inside) {
    // For two levels around "0" this gives [[0]]; with nothing inside it gives [[]]. Both must
    // count as two levels, so a number at the centre adds none.
    return std::string(levels, '[') + std::string(inside) + std::string(levels, ']');
  };
  // For two levels this gives {"a":{"a":0}}.
  const auto objects = [](std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
    return text + "0" + std::string(levels, '}');
  };
  const std::string too_deep_text = fmt::format("the call's arguments nest deeper than {} levels", max_payload_depth);
  // The last two depths sit on either side of the limit: max_payload_depth itself must still be
  // read, and one more must be refused with the text above.
  for (const std::size_t levels :
       {std::size_t{1}, std::size_t{64}, std::size_t{65}, max_payload_depth, max_payload_depth + 1}) {
    const bool within = levels <= max_payload_depth;
    for (const std::string& text : {arrays(levels, ""), arrays(levels, "0"), objects(levels)}) {
      const auto read = read_invoke_message("c", text);
      EXPECT_EQ(bool(read), within) << text;
      // The error is read only when there is one, because a failed EXPECT above does not stop the
      // loop and the result may then hold a call.
      if (!within && !read) {
        EXPECT_EQ(read.error(), too_deep_text) << text;
      }
    }
  }
  EXPECT_FALSE(read_invoke_message("c", "{"));
}

TEST(InvokeMessage, AnswersAsTheBridgeScriptReadsThem) {
  // Object keys come out sorted, so {"b":1,"a":"x"} is answered with "a" first. The byte 0xff is
  // not valid UTF-8 and becomes U+FFFD, while the é before it is kept. A value that was already
  // written as JSON text goes into the envelope as it stands, not quoted again as a string.
  const std::pair<Answer, std::string_view> cases[] = {
      {{true, nullptr}, R"({"ok":true,"value":null})"},
      {{true, json{{"b", 1}, {"a", "x"}}}, R"({"ok":true,"value":{"a":"x","b":1}})"},
      {{false, "bad \"name\""}, R"({"ok":false,"value":"bad \"name\""})"},
      {{true, "\xc3\xa9\xff"}, "{\"ok\":true,\"value\":\"\xc3\xa9\xef\xbf\xbd\"}"},
      {{true, JsonWriter().raw("[").string("as written").raw(",{}]").take()},
       R"({"ok":true,"value":["as written",{}]})"},
  };
  for (const auto& [answer, envelope] : cases) {
    const std::vector<std::uint8_t> text = answer_envelope(answer);
    EXPECT_EQ(std::string(text.begin(), text.end()), envelope);
  }
  json listing = write_json([](JsonWriter& out) { out.raw("[").string(std::string(1 << 20, 'x')).raw("]"); });
  // The address is taken before listing is moved away. If the envelope starts at that same
  // address, it was built around the written text within its own buffer, with no second megabyte
  // allocated.
  const std::uint8_t* written = written_text(listing)->data();
  EXPECT_EQ(answer_envelope({true, std::move(listing)}).data(), written) << "a written answer is never copied";
}

TEST(CommittedPage, JudgesCallsByTheDocumentShownNotByALoadJustBegun) {
  CommittedPage page;
  EXPECT_EQ(page.origin().page.href(), "about:blank") << "nothing committed yet";

  page.committed("https://evil.example/x");
  // The address changes while the document of evil.example is still shown. If origin() followed
  // the address here, that document's calls would pass as local ones during the load.
  page.address_changed(config::local_page_address("index.html"));
  EXPECT_FALSE(page.origin().local) << "a load of the local origin has only begun";
  EXPECT_EQ(page.origin().page.hostname(), "evil.example");

  page.committed(config::local_page_address("index.html"));
  EXPECT_TRUE(page.origin().local);
  // Now the new address belongs to the document already committed and differs only in its
  // fragment, so this time origin() does follow it.
  page.address_changed(config::local_page_address("index.html#part"));
  EXPECT_EQ(page.origin().page.href(), "kovel-local://localhost/index.html#part") << "a move within the document";

  // An address that cannot be parsed falls back to about:blank; the local page committed before
  // must not lend its origin to the new document.
  page.committed("not a url");
  EXPECT_EQ(page.origin().page.href(), "about:blank");
}

// What the handler saw of one call, copied out so a test can examine it after the reply has been
// used up. decoded_data is set only when the bytes of "data" were handed over apart from the
// payload.
struct RecordedCall {
  std::string command;
  json payload;
  std::optional<std::string> window_label;
  std::string webview_label;
  config::CallOrigin origin;
  std::optional<base64::ChunkBytes> decoded_data;
};

// One backend for every window case: GTK starts once per process.
class GtkBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a display backend_ stays null, and SetUp skips each case on that.
    if (!std::getenv("DISPLAY")) return;
    char data_home[] = "/tmp/kovel-gtk-test-XXXXXX";
    ASSERT_NE(mkdtemp(data_home), nullptr);
    // The directories are redirected before GTK and WebKit start, so the tests keep their data and
    // caches out of the user's own. The two WEBKIT settings below pass 0 for overwrite, so a value
    // already in the environment wins.
    setenv("XDG_DATA_HOME", data_home, 1);
    setenv("XDG_CACHE_HOME", data_home, 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // The backend is given a reference to the provider, so the provider is made first, and both
    // stay for the rest of the process.
    assets_ = new config::AssetProvider(config::embedded_asset_table());
    backend_ = new GtkBackend(*assets_);
    // The list after the handler names the commands whose "data" may arrive decoded; here that is
    // "chunk" alone.
    backend_->set_invoke_handler(
        {[](Call call, const config::CallOrigin& origin) { answer(std::move(call), origin); }, {"chunk"}});
  }

  void SetUp() override {
    if (!backend_) GTEST_SKIP() << "needs a display; the test scripts run this under Xvfb";
    // find_call returns the first match, so a "loaded" left by an earlier case would end the next
    // case's wait before its own page had loaded.
    calls_.clear();
  }

  // Echoes "echo", refuses "refuse", answers "later" from another thread,
  // and null to everything else.
  static void answer(Call call, const config::CallOrigin& origin) {
    const json payload = std::holds_alternative<json>(call.payload) ? std::get<json>(call.payload) : json();
    // Recorded before any reply, so once the page sees an answer, its call is already in calls_.
    // The fields are copied because call.reply is moved out below.
    calls_.push_back({call.command, payload, call.window_label, call.webview_label, origin, call.decoded_data});
    if (call.command == "echo") return call.reply.resolve(payload);
    if (call.command == "refuse") return call.reply.reject("refused here");
    if (call.command == "later") {
      // The reply is moved into the thread, so this function must return without touching
      // call.reply again. The page's own await is what waits for the worker, hence the detach.
      std::thread([reply = std::move(call.reply)]() mutable { reply.resolve("from a worker"); }).detach();
      return;
    }
    call.reply.resolve(nullptr);
  }

  // Runs the main loop on this thread until done() holds, as page calls and work posted from other
  // threads arrive only while it turns. It never blocks in the loop: when nothing was ready it
  // sleeps 2 ms, then checks again, and it gives up with false after 30 seconds.
  static bool spin_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Returns the earliest match, or null. The pointer leads into calls_, so it may dangle once
  // another call is recorded; use it before the loop is turned again.
  static const RecordedCall* find_call(std::string_view command) {
    for (const RecordedCall& call : calls_)
      if (call.command == command) return &call;
    return nullptr;
  }

  static bool called(std::string_view command) { return find_call(command) != nullptr; }

  static WindowSpec local_window(std::string label) {
    WindowSpec spec;
    spec.label = std::move(label);
    spec.address = config::local_page_address("index.html");
    spec.inner_size = {320, 240};
    // The page reports "loaded" from its own load event, which tells a test that the document is
    // up and that the bridge works in it.
    spec.initialization_script = R"(addEventListener("load", () => __KOVEL__.core.invoke("loaded", {})))";
    return spec;
  }

  static inline config::AssetProvider* assets_ = nullptr;
  static inline GtkBackend* backend_ = nullptr;
  static inline std::vector<RecordedCall> calls_;
};

TEST_F(GtkBackendTest, WindowsShowTheConfigurationsIconByDefault) {
  GList* icons = gtk_window_get_default_icon_list();
  ASSERT_EQ(g_list_length(icons), 1u);
  GdkPixbuf* icon = GDK_PIXBUF(icons->data);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 16);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 16);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  // The pixels are compared as one block, which takes the rows to follow each other without
  // padding. Freeing the list afterwards frees only its links; the pixbufs still belong to GTK.
  EXPECT_EQ(std::memcmp(gdk_pixbuf_read_pixels(icon), config::default_icon_rgba.data(), config::default_icon_bytes), 0);
  g_list_free(icons);
}

TEST_F(GtkBackendTest, PageCallsReachTheShellFromTheTopFrameOnly) {
  ASSERT_TRUE(backend_->create_window(local_window("probe")));
  EXPECT_FALSE(backend_->create_window(local_window("probe"))) << "the label is taken";
  ASSERT_TRUE(spin_until([] { return called("loaded"); }));

  const RecordedCall& loaded = *find_call("loaded");
  EXPECT_EQ(loaded.window_label, "probe");
  EXPECT_EQ(loaded.webview_label, "probe");
  EXPECT_TRUE(loaded.origin.local);
  EXPECT_EQ(loaded.origin.page.href(), "kovel-local://localhost/index.html");
  EXPECT_EQ(*backend_->current_address("probe"), "kovel-local://localhost/index.html");

  // The page gathers its findings and sends them in a single "report" call, so the test waits
  // once. The forged event gets 300 ms to be answered before it counts as unheard, and the frame
  // is examined only after its onload, when any script meant for it would have run.
  ASSERT_TRUE(backend_->evaluate_script("probe", R"((async () => {
    const handlerOf = (view) => typeof (view.webkit && view.webkit.messageHandlers.kovel);
    const echoed = await __KOVEL__.core.invoke("echo", {text: "سلام", n: 7});
    const refused = await __KOVEL__.core.invoke("refuse", {}).catch((text) => text);
    const later = await __KOVEL__.core.invoke("later", {});
    // A call put on the window, where the relay does not listen, goes unheard.
    const forged = await new Promise((answered) => {
      addEventListener("kovel-bridge-answer", (event) => answered(String(event.detail)));
      dispatchEvent(new CustomEvent("kovel-bridge-call", {detail: {id: 77, command: "forged", args: {}}, cancelable: true}));
      setTimeout(() => answered("unheard"), 300);
    });
    const frame = document.createElement("iframe");
    await new Promise((loaded) => { frame.onload = loaded; frame.src = "index.html"; document.body.append(frame); });
    const framed = typeof frame.contentWindow.__KOVEL__ + " " + typeof frame.contentWindow.__KOVEL_IPC__;
    const handlers = handlerOf(window) + " " + handlerOf(frame.contentWindow);
    await __KOVEL__.core.invoke("report", {echoed, refused, later, forged, framed, handlers});
  })())"));
  ASSERT_TRUE(spin_until([] { return called("report"); }));

  const json& report = find_call("report")->payload;
  EXPECT_EQ(report["echoed"], json({{"text", "سلام"}, {"n", 7}}));
  EXPECT_EQ(report["refused"], "refused here");
  EXPECT_EQ(report["later"], "from a worker");
  EXPECT_EQ(report["forged"], "unheard");
  // The page hearing no answer is not enough: the handler must not have received the call either.
  EXPECT_FALSE(called("forged"));
  EXPECT_EQ(report["framed"], "undefined undefined") << "no page interface inside a frame";
  EXPECT_EQ(report["handlers"], "undefined undefined") << "the handler is the relay's alone";

  ASSERT_TRUE(backend_->window_op("probe", WindowOp::close));
  // A close asked for on the main thread has taken effect when window_op returns, so neither check
  // needs the loop to turn first.
  EXPECT_FALSE(backend_->has_window("probe"));
  EXPECT_FALSE(backend_->current_address("probe"));
}

// The app-store bridge hands its blocks to the engine's own encoder where
// the engine has one: its text must be the one the script builds.
TEST_F(GtkBackendTest, TheEnginesBase64TextIsTheScriptBuiltText) {
  ASSERT_TRUE(backend_->create_window(local_window("encoder")));
  ASSERT_TRUE(spin_until([] { return called("loaded"); }));
  // The sizes cover the three base64 padding cases and both sides of the 32768-byte step in which
  // the script builds its string; each step passes its bytes as arguments, whose number an engine
  // limits. Every block is also tried as a view starting at byte 3 of a larger buffer, which would
  // show an encoder that ignores the view's offset or length.
  ASSERT_TRUE(backend_->evaluate_script("encoder", R"((() => {
    const scriptBuilt = (block) => {
      let binary = "";
      for (let i = 0; i < block.length; i += 32768) binary += String.fromCharCode.apply(null, block.subarray(i, i + 32768));
      return btoa(binary);
    };
    const native = typeof Uint8Array.prototype.toBase64 === "function";
    const sizes = [0, 1, 2, 3, 4, 32767, 32768, 32769, 2 * 1024 * 1024, 2 * 1024 * 1024 + 1];
    for (let i = 0; i < 40; i++) sizes.push(Math.floor(Math.random() * 300000));
    let differing = [];
    for (const size of native ? sizes : []) {
      const block = new Uint8Array(size);
      for (let i = 0; i < size; i++) block[i] = Math.random() * 256;
      const whole = new Uint8Array(size + 7);
      whole.set(block, 3);
      for (const bytes of [block, whole.subarray(3, 3 + size)])
        if (bytes.toBase64() !== scriptBuilt(bytes)) differing.push(size);
    }
    __KOVEL__.core.invoke("encoded", {native, differing});
  })())"));
  ASSERT_TRUE(spin_until([] { return called("encoded"); }));
  const json& encoded = find_call("encoded")->payload;
  EXPECT_EQ(encoded["differing"], json::array());
  // Where the engine has no encoder, no size is tried and "differing" is empty as well, so the
  // record tells whether anything was compared.
  RecordProperty("engine_encoder", encoded["native"].dump());
  ASSERT_TRUE(backend_->window_op("encoder", WindowOp::close));
}

// Only a command whose "data" is base64 gets it decoded apart, and only a
// text that the chunk rules read as the engine does; every other call
// carries its text as the page sent it.
TEST_F(GtkBackendTest, ALongBase64DataIsDecodedApartOnlyForTheCommandThatTakesIt) {
  ASSERT_TRUE(backend_->create_window(local_window("chunks")));
  ASSERT_TRUE(spin_until([] { return called("loaded"); }));
  // 30000 bytes divide by 3, so the text is 40000 characters with no padding. Adding "=x" puts a
  // padding sign before a further letter, which makes it no longer plain base64. "done" is sent
  // last, after the other calls were answered, so its arrival means they are all recorded.
  ASSERT_TRUE(backend_->evaluate_script("chunks", R"((async () => {
    const bytes = new Uint8Array(30000).map((_, i) => (i * 7) & 255);
    const data = bytes.toBase64();
    await __KOVEL__.core.invoke("chunk", {data, n: 1});
    await __KOVEL__.core.invoke("chunk", {data: data + "=x", n: 2});
    await __KOVEL__.core.invoke("echo", {data});
    await __KOVEL__.core.invoke("done", {});
  })())"));
  ASSERT_TRUE(spin_until([] { return called("done"); }));

  std::vector<std::uint8_t> bytes(30000);
  // The same pattern as in the page's script: byte 40, for example, is 280 & 255 = 24.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) & 255);
  const std::string text = base64::encode(bytes);
  std::vector<const RecordedCall*> chunks;
  // Pointers into calls_ hold here because the page has nothing left to send after "done".
  for (const RecordedCall& call : calls_)
    if (call.command == "chunk") chunks.push_back(&call);
  ASSERT_EQ(chunks.size(), 2u);
  ASSERT_TRUE(chunks[0]->decoded_data);
  EXPECT_TRUE(std::equal(chunks[0]->decoded_data->begin(), chunks[0]->decoded_data->end(), bytes.begin(), bytes.end()));
  // When the bytes are handed over apart, "data" is gone from the payload and only the other
  // arguments remain.
  EXPECT_EQ(chunks[0]->payload, json({{"n", 1}}));
  EXPECT_FALSE(chunks[1]->decoded_data) << "padding then more: the chunk rules judge it";
  EXPECT_EQ(chunks[1]->payload, json({{"data", text + "=x"}, {"n", 2}}));
  EXPECT_FALSE(find_call("echo")->decoded_data);
  EXPECT_EQ(find_call("echo")->payload, json({{"data", text}}));
  ASSERT_TRUE(backend_->window_op("chunks", WindowOp::close));
}

TEST_F(GtkBackendTest, RequestsFromOtherThreadsArePostedToTheMainThread) {
  auto far = local_window("far");
  // The leading semicolon ends the statement in local_window's script. The listener is added while
  // the page starts up, so it is in place before "loaded" arrives and the event below cannot come
  // too early.
  far.initialization_script +=
      R"(;__KOVEL__.event.listen("kovel://probe", (e) => __KOVEL__.core.invoke("heard", e.payload)))";
  // Starts as an error, so a success seen later must have come from the thread. misnamed below
  // starts as a success for the opposite reason.
  Result<void> created = error("not yet");
  std::thread creator([&] { created = backend_->create_window(far); });
  ASSERT_TRUE(spin_until([] { return called("loaded"); })) << "the creator waits for the main thread";
  // The join comes only after the loop has turned: create_window waits for the main thread, and
  // joining first would leave each waiting for the other.
  creator.join();
  EXPECT_TRUE(created);

  Result<void> emitted = error("not yet");
  Result<void> misnamed;
  // Joined at once, with the loop standing still, so emit_to_all_pages must answer without waiting
  // for the main thread. A bad event name is already refused at that point, while the good event
  // reaches the page only when the loop turns again.
  std::thread([&] {
    emitted = backend_->emit_to_all_pages("kovel://probe", json{{"n", 1}});
    misnamed = backend_->emit_to_all_pages("no spaces", nullptr);
  }).join();
  EXPECT_TRUE(emitted);
  EXPECT_FALSE(misnamed);
  ASSERT_TRUE(spin_until([] { return called("heard"); }));
  EXPECT_EQ(find_call("heard")->payload, json({{"n", 1}}));

  Result<void> closed = error("not yet");
  std::thread([&] { closed = backend_->window_op("far", WindowOp::close); }).join();
  EXPECT_TRUE(closed);
  // From another thread, success means only that the close was accepted; the window goes once the
  // main loop has run it. The second close then fails at once.
  ASSERT_TRUE(spin_until([] { return !backend_->has_window("far"); }));
  std::thread([&] { closed = backend_->window_op("far", WindowOp::close); }).join();
  EXPECT_FALSE(closed) << "no such window";
}

// A loopback port that nothing listens on.
int closed_port() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  close(probe);
  return ntohs(address.sin_port);
}

TEST_F(GtkBackendTest, AFailedLoadReportsItsWebErrorStatus) {
  ASSERT_TRUE(backend_->create_window(local_window("unreachable")));
  ASSERT_TRUE(spin_until([] { return called("loaded"); }));
  // Shared with the callback, which the backend may keep longer than this test runs. The empty
  // optional means that no failure has been reported yet.
  auto status = std::make_shared<std::optional<WebErrorStatus>>();
  backend_->on_load_failed("unreachable", [status](WebErrorStatus failed) { *status = failed; });
  ASSERT_TRUE(backend_->navigate("unreachable", "http://127.0.0.1:" + std::to_string(closed_port()) + "/"));
  ASSERT_TRUE(spin_until([&] { return status->has_value(); }));
  EXPECT_EQ(**status, WebErrorStatus::cannot_connect);
  ASSERT_TRUE(backend_->window_op("unreachable", WindowOp::close));
}

}  // namespace
}  // namespace kovel::shell::gtk
