// The bridge script: calls, their JSON text and answers, events; and the
// whole block talking to the shell through it.
#include "page_scripts/page_scripts.h"

#include "page_scripts/page_script_run.h"

namespace kovel::page_scripts {
namespace {

json handler(const std::string& name, bool throws = false) { return {{"$handler", name}, {"throws", throws}}; }

// A reply may be an object or its JSON text, and both must settle alike. `$reject` and `$throw`
// make the handler itself fail, and those failures must also reach the caller as plain text. A
// reply that is not JSON, has no `ok` or is null gives one fixed message, so a caller is not left
// waiting or handed a parser error.
TEST(Bridge, InvokeSettlesWithTheEnvelopeAndRejectsOnlyWithText) {
  struct Case {
    json reply;
    std::string status;
    json value;
  };
  const Case cases[] = {
      {{{"ok", true}, {"value", {{"a", 1}}}}, "resolved", {{"a", 1}}},
      {R"({"ok":true,"value":[5]})", "resolved", {5}},
      {{{"ok", true}, {"value", nullptr}}, "resolved", nullptr},
      {{{"ok", false}, {"value", "command nope not found"}}, "rejected", "command nope not found"},
      {R"({"ok":false,"value":"not allowed"})", "rejected", "not allowed"},
      {{{"$reject", "the page went away"}}, "rejected", "the page went away"},
      {{{"$throw", "cannot post"}}, "rejected", "cannot post"},
      {"not json", "rejected", "the shell sent a malformed reply"},
      {{{"value", 1}}, "rejected", "the shell sent a malformed reply"},
      {nullptr, "rejected", "the shell sent a malformed reply"},
  };
  json replies = json::object();
  json steps = json::array();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // A command name per case lets the reply table tell the calls apart. The index also travels as
    // `n`, which ties a posted message to its case.
    const std::string command = "command_" + std::to_string(i);
    replies[command] = cases[i].reply;
    steps.push_back(call("__KOVEL__.core.invoke", {command, {{"n", i}}}));
  }
  const json page = {{"href", panel_page}, {"handler", {{"replies", replies}}}};
  const json answer = run_page(page, {testing::page_bridge("k-1")}, steps);

  // Fatal on purpose: the loop below indexes `results` by case, so a short list must stop the test
  // here.
  ASSERT_EQ(answer["results"].size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json& result = answer["results"][i];
    EXPECT_EQ(result["status"], cases[i].status) << i;
    EXPECT_EQ(result["value"], cases[i].value) << i;
    if (cases[i].status == "rejected") {
      // A rejection reason has to be a string, not an Error object whose printed form happens to
      // match.
      EXPECT_EQ(result["type"], "string") << i;
    }
    // `args` is compared as text, not as an object. For case 2 it is the string {"n":2}.
    EXPECT_EQ(answer["toShell"][i],
              json({{"key", "k-1"}, {"command", "command_" + std::to_string(i)}, {"args", json({{"n", i}}).dump()}}));
  }
}

// The bridge turns the arguments into JSON text itself: what JSON drops is
// dropped, what has no JSON text rejects at once, and a text `data` goes
// beside the rest.
TEST(Bridge, SendsArgumentsAsTheirJsonTextAndRejectsWhatHasNoneAtOnce) {
  // Thirteen calls: the first nine have something to post, the last four fail while being turned
  // into JSON. The reject callback records "not a text" for a reason that is not a string, so an
  // Error object would show up in the comparison. `deep` nests 50000 arrays to exhaust the stack
  // of a recursive serialiser.
  const std::string caller = R"(
    const throwing = {get x() { throw new Error("a getter that throws"); }};
    const cycle = {};
    cycle.self = cycle;
    let deep = 0;
    for (let i = 0; i < 50000; i++) deep = [deep];
    const withJson = {data: "QUJD", toJSON: () => ({replaced: true})};
    const cases = [
      ["function_member", {f() {}, n: 1}], ["symbol", Symbol("s")], ["symbol_member", {s: Symbol("s")}],
      ["proxy", new Proxy({a: 1}, {})], ["weak_map", new WeakMap()], ["undefined", undefined],
      ["data", {data: "QUJD", n: 1}], ["data_not_text", {data: 5}], ["data_to_json", withJson],
      ["throwing_getter", throwing], ["cycle", cycle], ["big_int", {n: 1n}], ["deep", deep],
    ];
    window.settled = {};
    for (const [name, args] of cases) {
      __KOVEL__.core.invoke(name, args).then(() => { settled[name] = "resolved"; },
        (reason) => { settled[name] = typeof reason === "string" ? reason : "not a text"; });
    }
  )";
  json replies = json::object();
  // Replies exist just for the nine commands expected to be posted. The other four must settle
  // without the shell's help.
  for (const char* name : {"function_member", "symbol", "symbol_member", "proxy", "weak_map", "undefined", "data",
                           "data_not_text", "data_to_json"}) {
    replies[name] = {{"ok", true}, {"value", nullptr}};
  }
  const json page = {{"href", panel_page}, {"handler", {{"replies", replies}}}};
  const json answer = run_page(page, {testing::page_bridge("k"), caller}, {}, {"settled"});

  // An absent optional leaves its key out altogether, which differs from sending null or an empty
  // text. A bare symbol has no JSON text, so its message carries no `args`, while undefined
  // arguments become {}.
  const auto sent = [](const char* command, std::optional<std::string> args, std::optional<std::string> data = {}) {
    json message = {{"key", "k"}, {"command", command}};
    if (args) message["args"] = *args;
    if (data) message["data"] = *data;
    return message;
  };
  // The exact list also proves that the four failing calls posted nothing. A string `data` is
  // taken out of the arguments, a numeric one stays inside them, and an object with toJSON is sent
  // as what toJSON returns, so its own `data` is not lifted out.
  EXPECT_EQ(answer["toShell"],
            json({sent("function_member", R"({"n":1})"), sent("symbol", std::nullopt), sent("symbol_member", "{}"),
                  sent("proxy", R"({"a":1})"), sent("weak_map", "{}"), sent("undefined", "{}"),
                  sent("data", R"({"n":1})", "QUJD"), sent("data_not_text", R"({"data":5})"),
                  sent("data_to_json", R"({"replaced":true})")}));
  const json& settled = answer["globals"]["settled"];
  const std::string unsendable = "the call's arguments cannot be sent as JSON: ";
  // This error text comes from the test's own getter, so the whole message can be compared. For
  // the three cases in the loop below the engine words the reason, so only the prefix is fixed.
  EXPECT_EQ(settled["throwing_getter"], unsendable + "a getter that throws");
  for (const char* name : {"cycle", "big_int", "deep"}) {
    EXPECT_TRUE(settled[name].get<std::string>().starts_with(unsendable)) << name << ": " << settled[name];
  }
  // A Proxy cannot be structured-cloned, so posting the object itself would throw. It resolves
  // because its JSON text is what travels.
  EXPECT_EQ(settled["proxy"], "resolved");
  EXPECT_EQ(settled.size(), 13u) << "every call settles";
}

// The relay measures a call's texts, its arguments' JSON text and `data`
// apart, and refuses one past the shell's limit as the shell would, without
// posting it.
TEST(Bridge, TheRelayRefusesTextsPastTheLimitBeforePosting) {
  // Small enough to count by hand. {"t":""} takes 8 bytes, so 56 letters make exactly 64 and 57
  // make 65. Arguments holding nothing but `data` leave {} behind, 2 bytes, so 62 bytes of `data`
  // reach the limit and 63 pass it.
  constexpr std::size_t limit = 64;
  // The sizes of the two texts add up: in `both_past_limit` 40 bytes of data and 28 of arguments
  // are each under 64 but make 68. The accented cases show that UTF-8 bytes count, not string
  // length: 29 two-byte letters are 37 units long with their wrapping, but 66 bytes. The lone
  // surrogates go in `data` because JSON.stringify would write them as escapes in the arguments;
  // 21 of them make 63 bytes, plus 2 for {}.
  const std::string caller = R"(
    window.settled = {};
    const cases = {
      at_limit: {t: "x".repeat(56)}, past_limit: {t: "x".repeat(57)},
      data_at_limit: {data: "y".repeat(62)}, data_past_limit: {data: "y".repeat(63)},
      both_past_limit: {data: "y".repeat(40), t: "x".repeat(20)},
      two_bytes_at_limit: {t: "\u00e9".repeat(28)}, two_bytes_past_limit: {t: "\u00e9".repeat(29)},
      three_bytes_at_limit: {t: "\u4e2d".repeat(18)}, three_bytes_past_limit: {t: "\u4e2d".repeat(19)},
      four_bytes_at_limit: {t: "\u{1f600}".repeat(14)}, four_bytes_past_limit: {t: "\u{1f600}".repeat(15)},
      // A lone surrogate reaches the shell as U+FFFD, three bytes.
      lone_surrogates_past_limit: {data: "\ud800".repeat(21)},
    };
    for (const [name, args] of Object.entries(cases)) {
      __KOVEL__.core.invoke(name, args).then(() => { settled[name] = "resolved"; }, (reason) => { settled[name] = reason; });
    }
  )";
  json replies = json::object();
  // Listed in the order the caller script makes these calls, since the posted messages are
  // compared by position at the end.
  const char* const kept[] = {"at_limit", "data_at_limit", "two_bytes_at_limit", "three_bytes_at_limit",
                              "four_bytes_at_limit"};
  for (const char* name : kept) replies[name] = {{"ok", true}, {"value", nullptr}};
  const json page = {{"href", panel_page}, {"handler", {{"replies", replies}}}};
  const json answer = run_page(page, {testing::page_bridge("k", limit), caller}, {}, {"settled"});

  // The limit appears in the message as a number, so this text has to follow `limit` when that
  // changes.
  const std::string refused = "the call's arguments exceed 64 bytes";
  EXPECT_EQ(answer["globals"]["settled"], json({{"at_limit", "resolved"},
                                                {"past_limit", refused},
                                                {"data_at_limit", "resolved"},
                                                {"data_past_limit", refused},
                                                {"both_past_limit", refused},
                                                {"two_bytes_at_limit", "resolved"},
                                                {"two_bytes_past_limit", refused},
                                                {"three_bytes_at_limit", "resolved"},
                                                {"three_bytes_past_limit", refused},
                                                {"four_bytes_at_limit", "resolved"},
                                                {"four_bytes_past_limit", refused},
                                                {"lone_surrogates_past_limit", refused}}));
  // Five messages for twelve calls: a refused call must leave no trace at the shell, not merely
  // reject.
  ASSERT_EQ(answer["toShell"].size(), std::size(kept));
  for (std::size_t i = 0; i < std::size(kept); ++i) EXPECT_EQ(answer["toShell"][i]["command"], kept[i]) << i;
}

// The bridge and its relay find each other whichever the engine runs first;
// once they have, an offer of another channel from the page is not taken,
// and nothing a page does on the window reaches a call or an answer.
TEST(Bridge, ThePageAndTheRelayShareAChannelThatThePageCannotReach) {
  // The two halves are fetched separately here, instead of joined by testing::page_bridge, so that
  // the loop can run them in either order.
  const std::string bridge(page_scripts::bridge_script());
  const std::string relay = page_scripts::bridge_relay_script("k", testing::page_bridge_limit);
  // dispatchEvent returns false when a listener cancels the event, so `offer_taken` turns true if
  // either half accepts the page's own channel. The script then listens for calls, sends a forged
  // answer and replaces built-ins the bridge might look up late. It must run last, because the
  // bridge and relay are expected to have met, and to have kept the built-ins they need, before
  // the page acts.
  const std::string hostile = R"(
    window.found = {};
    const offer = new EventTarget();
    found.offer_taken = !window.dispatchEvent(new FocusEvent("kovel-bridge-channel", {cancelable: true, relatedTarget: offer}));
    offer.addEventListener("kovel-bridge-call", (event) => { found.call_seen = true; });
    window.addEventListener("kovel-bridge-call", () => { found.call_seen = true; });
    window.dispatchEvent(new MessageEvent("kovel-bridge-answer", {data: '{"ok":true,"value":"FORGED"}', lastEventId: "1"}));
    // Here the relay shares the page's built-ins, which in the engine it does not.
    Map.prototype.get = () => undefined;
    Map.prototype.set = function () { return this; };
    JSON.parse = () => ({ok: true, value: "REPLACED"});
    const replacement = () => Promise.resolve("REPLACED");
    try { __KOVEL__.core.invoke = replacement; } catch {}
    found.invoke_kept = __KOVEL__.core.invoke !== replacement;
    __KOVEL__.core.invoke("c", {}).then((value) => { found.answer = value; });
  )";
  const json page = {{"href", panel_page}, {"handler", {{"replies", {{"c", {{"ok", true}, {"value", "shell"}}}}}}}};
  for (const auto& [name, scripts] : {std::pair{"bridge first", std::vector{bridge, relay, hostile}},
                                      std::pair{"relay first", std::vector{relay, bridge, hostile}}}) {
    const json answer = run_page(page, scripts, {}, {"found"});
    // `call_seen` is set only when a listener hears a call, so its absence from this exact object
    // is part of the check. The answer "shell" shows that neither the forged event nor the
    // replaced JSON.parse got through.
    EXPECT_EQ(answer["globals"]["found"], json({{"offer_taken", false}, {"answer", "shell"}, {"invoke_kept", true}}))
        << name;
    // One message with the real arguments: the hostile script neither blocked the call nor caused
    // another one.
    EXPECT_EQ(answer["toShell"], json({{{"key", "k"}, {"command", "c"}, {"args", "{}"}}})) << name;
  }
}

TEST(Bridge, TheInternalInvokeDefaultsArgumentsAndCarriesAnyKeyIntact) {
  // The key becomes part of script source, so it holds what could end a string or a script element
  // early: quotes, a backslash, a closing script tag, a newline and U+2028, written as its three
  // UTF-8 bytes.
  const std::string key = "a \"key\" \\ with </script>\n\xE2\x80\xA8";
  const json page = {{"href", panel_page}, {"handler", {{"replies", {{"ping", {{"ok", true}, {"value", "pong"}}}}}}}};
  // Missing arguments and null arguments both have to arrive as {}, so the two messages must be
  // identical.
  const json answer =
      run_page(page, {testing::page_bridge(key)},
               {call("__KOVEL_IPC__.invoke", {"ping"}), call("__KOVEL_IPC__.invoke", {"ping", nullptr})});
  EXPECT_EQ(answer["results"][0]["value"], "pong");
  const json sent = {{"key", key}, {"command", "ping"}, {"args", "{}"}};
  EXPECT_EQ(answer["toShell"], json({sent, sent}));
}

// The page has no `handler` entry, so there is nothing to post to. Both entry points must still
// return a promise that rejects with text, instead of throwing at the caller.
TEST(Bridge, WithoutTheMessageHandlerEveryInvokeRejectsWithText) {
  const json answer =
      run_page({{"href", panel_page}}, {testing::page_bridge("k")},
               {call("__KOVEL__.core.invoke", {"tts_stop"}), call("__KOVEL_IPC__.invoke", {"x", json::object()})});
  for (const json& result : answer["results"]) {
    EXPECT_EQ(result["status"], "rejected");
    EXPECT_EQ(result["value"], "the shell's message handler is missing");
  }
}

TEST(Bridge, NoPathFromWindowLeadsToTheKey) {
  const std::string key = "secret-7f3a9c";
  // The panel address is a deliberate hit for the scan. Without it, a scan that looked nowhere
  // would pass as easily as one that found no leak.
  const json page = {{"href", panel_page},
                     {"panelUrl", "planted-" + key},
                     {"handler", {{"replies", {{"c", {{"ok", true}, {"value", 1}}}}}}}};
  // The call comes before the scan, so the search also covers whatever the bridge leaves behind
  // after using its key.
  const json answer =
      run_page(page, {testing::page_bridge(key)}, {call("__KOVEL__.core.invoke", {"c"}), {{"scan", key}}});
  // The planted copy shows that the scan reaches what it should.
  EXPECT_EQ(answer["results"][1]["value"], json({"window.__KV_PANEL_URL"}));
  // Confirms that the bridge really held this key while the scan failed to find it.
  EXPECT_EQ(answer["toShell"][0]["key"], key);
}

// Both public entry points must keep using the first key. Exactly two messages for two calls also
// rules out a second bridge posting its own copy.
TEST(Bridge, ASecondEvaluationKeepsTheFirstBridge) {
  const json page = {{"href", panel_page}, {"handler", {{"replies", {{"c", {{"ok", true}, {"value", 1}}}}}}}};
  const json answer = run_page(page, {testing::page_bridge("first"), testing::page_bridge("second")},
                               {call("__KOVEL_IPC__.invoke", {"c"}), call("__KOVEL__.core.invoke", {"c"})});
  ASSERT_EQ(answer["toShell"].size(), 2u);
  for (const json& sent : answer["toShell"]) EXPECT_EQ(sent["key"], "first");
}

TEST(Bridge, EventsReachEachListenerOfTheirNameUntilItStopsListening) {
  // The throwing listener is registered between two others, so the shell listener being reached
  // shows that one failure does not stop the rest. A kept result is called later through its `$`
  // name, which is how `$stop_page` ends the first listener. A dispatch with a fourth argument of
  // true passes its payload as JSON text: "2" arrives as the number 2.
  const json answer =
      run_page({{"href", panel_page}}, {testing::page_bridge("k")},
               {call("__KOVEL__.event.listen", {"kovel://update-progress", handler("page")}, "stop_page"),
                call("__KOVEL_IPC__.listen", {"kovel://update-progress", handler("failing", true)}),
                call("__KOVEL_IPC__.listen", {"kovel://update-progress", handler("shell")}, "shell_id"),
                call("__KOVEL_IPC__.listen", {"other", handler("other")}),
                call("__KOVEL_IPC__.dispatch", {web_origin, "kovel://update-progress", {{"received", 1}}}),
                call("$stop_page"), call("__KOVEL_IPC__.dispatch", {web_origin, "kovel://update-progress", "2", true}),
                call("__KOVEL__.event.listen", {"x", "not a function"}),
                // Meant for a page of another origin, which this document is not.
                call("__KOVEL_IPC__.dispatch", {"https://other.kovel.test", "kovel://update-progress", 3}),
                call("__KOVEL_IPC__.dispatch", {"null", "other", 4}),
                call("__KOVEL_IPC__.dispatch", {web_origin, "other", R"({"__proto__":{"p":1}})", true})});

  const json& results = answer["results"];
  EXPECT_EQ(results[0]["status"], "resolved");
  EXPECT_EQ(results[0]["type"], "function");
  // Index 7 is the listen call given a string in place of a function.
  EXPECT_EQ(results[7]["status"], "rejected");
  EXPECT_EQ(results[7]["type"], "string");

  const json failing_id = results[1]["value"];
  const json shell_id = results[2]["value"];
  const json first = {{"received", 1}};
  // The first dispatch reaches three listeners, the second two because the page's has stopped, and
  // the last one reaches `other`. The dispatches for another origin and for "null" add nothing. A
  // null id means that it is not compared. The `__proto__` payload must arrive as an ordinary own
  // property, as JSON.parse makes it, not as a changed prototype.
  const std::vector<std::tuple<std::string, json, json>> expected = {
      {"page", nullptr, first},   {"failing", failing_id, first}, {"shell", shell_id, first},
      {"failing", failing_id, 2}, {"shell", shell_id, 2},         {"other", nullptr, {{"__proto__", {{"p", 1}}}}}};
  const json& handled = answer["handled"];
  ASSERT_EQ(handled.size(), expected.size()) << handled;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [name, id, payload] = expected[i];
    const json& argument = handled[i]["argument"];
    EXPECT_EQ(handled[i]["handler"], name) << i;
    EXPECT_EQ(argument["event"], name == "other" ? "other" : "kovel://update-progress") << i;
    EXPECT_EQ(argument["payload"], payload) << i;
    if (!id.is_null()) {
      EXPECT_EQ(argument["id"], id) << i;
    }
  }
  // Ids are distinct across both listen functions, including the one that hands its caller a stop
  // function and not an id.
  EXPECT_NE(handled[0]["argument"]["id"], failing_id);
  EXPECT_NE(failing_id, shell_id);
  // The failing listener ran twice, and each throw is reported on the console, not passed to the
  // dispatcher.
  EXPECT_EQ(answer["console"].size(), 2u);
}

// The bridge script goes first and the block second, as two scripts of one page. The page opens at
// the launcher root with a start address, so the scope guard acts in the same run as the speech
// messages.
TEST(PageScripts, TheBlockTalksToTheShellThroughTheBridge) {
  const json ok = {{"ok", true}, {"value", true}};
  const json page = {{"href", web_origin + "/"},
                     {"panelUrl", start_address},
                     {"handler", {{"replies", {{"tts_available", ok}, {"tts_speak", ok}, {"kovel_app_ready", ok}}}}}};
  // The load, frame and timers steps let the start-up work finish; `kovel_app_ready` is expected
  // after the two speech calls and once.
  const json answer =
      run_page(page, {testing::page_bridge("page-key"), block()},
               {speech(ping), speech(speak("salam")), {{"load", true}}, {{"frame", true}}, {{"timers", true}}});
  const auto sent = [](const std::string& command, json args) {
    return json({{"key", "page-key"}, {"command", command}, {"args", std::move(args)}});
  };
  // The bridge sends each call's arguments as their JSON text.
  json to_shell = answer["toShell"];
  // Parsed back before comparing, so the order in which the script writes the keys does not
  // matter.
  for (json& message : to_shell) message["args"] = json::parse(message["args"].get<std::string>());
  EXPECT_EQ(to_shell, json({sent("tts_available", json::object()),
                            sent("tts_speak", {{"lang", "fa-IR"}, {"rate", 1}, {"text", "salam"}}),
                            sent("kovel_app_ready", json::object())}));
  EXPECT_EQ(answer["posted"].size(), 1u);
  EXPECT_EQ(answer["replaced"], json({start_address}));
}

}  // namespace
}  // namespace kovel::page_scripts
