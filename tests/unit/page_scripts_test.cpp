// The injected page scripts, run as the shell embeds them in Node against the
// stand-in page of tests/oracles/page_env.mjs, and the string literals that
// the shell writes into pages, read back by Node.
#include "page_scripts/page_scripts.h"

#include <gtest/gtest.h>


#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "config/build_settings.h"
#include "support/node_oracle.h"
#include "support/page_bridge.h"
#include "support/temporary_folder.h"
#include "util/base64.h"
#include "util/utf8.h"

namespace kovel::page_scripts {
namespace {

using nlohmann::json;

// Taken from the source tree through the build's KOVEL_SOURCE_DIR, so the tests compare against
// the scripts as they stand on disk, not against what was embedded.
const std::filesystem::path scripts_dir = std::filesystem::path(KOVEL_SOURCE_DIR) / "page-scripts";
const std::string platform_domain(config::platform_domain);
const std::string web_origin = "https://" + std::string(config::web_host);
// Built from web_origin at start-up. Within one translation unit such constants are initialized
// from top to bottom, so a constant has to stay below those it is made of.
const std::string panel_page = web_origin + "/app/media-video";
// The address already carries a query. The scope guard's fallback counter is therefore expected as
// a further parameter with an ampersand, as in `&kvb=1`.
const std::string start_address = web_origin + "/app/media-video?standalone=1&sv=1.0.1.20";

// Runs one Node script with a JSON request and hands back its JSON answer. When the run fails, the
// failure is recorded and an empty object comes back, so callers can still use value() on it.
// ADD_FAILURE is used because gtest's fatal assertions need a function that returns void.
json oracle(const std::string& script, const json& request) {
  auto answer = testing::run_node_oracle(script, request);
  if (!answer) {
    ADD_FAILURE() << answer.error();
    return json::object();
  }
  return std::move(answer).value();
}

// What happened in the stand-in page; a run whose scripts threw or left a
// rejection unhandled fails the test.
json run_page(json page, const std::vector<std::string>& scripts, json steps = json::array(),
              json globals = json::array()) {
  // The scripts are listed in the order they are to be evaluated, then the steps are played, and
  // `globals` names the window properties to report back. The order matters: a bridge has to come
  // before a script that calls it.
  const json answer = oracle("page_oracle.mjs", {{"page", std::move(page)},
                                                 {"scripts", scripts},
                                                 {"steps", std::move(steps)},
                                                 {"globals", std::move(globals)}});
  // An answer without "errors" counts as having none, so a failed oracle run is not reported a
  // second time here. The whole answer is printed on a mismatch, since the errors alone seldom
  // show which step caused them.
  EXPECT_EQ(answer.value("errors", json::array()), json::array()) << answer.dump();
  return answer;
}

// Wall-clock milliseconds since the epoch, the unit of the "t" field in the scope guard's stored
// record. A steady clock would not do, as its zero point is arbitrary and the page's times could
// not be compared with it.
std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Node's --check parses a file without running it, so scripts that expect a browser window can be
// tested here. Both paths are quoted for the shell, and stderr is joined to stdout so that syntax
// errors show up in the test's output.
bool node_accepts(const std::filesystem::path& file) {
  const std::string command = testing::shell_quote(KOVEL_NODE) + " --check " +
                              testing::shell_quote(file.string()) + " 2>&1";
  return std::system(command.c_str()) == 0;
}

// --- the texts ---------------------------------------------------------------

TEST(PageScriptTexts, EveryScriptAndEveryFilledTextPassesNodeCheck) {
  // Holds the raw scripts as well as the filled texts. A raw script parses too, because its
  // placeholder for the domain stands inside quotes and is an ordinary string until it is
  // replaced.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(scripts_dir)) {
    if (entry.path().extension() == ".js") files.push_back(entry.path());
  }
  // Without this stop, a wrong directory would leave nothing but the filled texts to check and the
  // test would still pass.
  ASSERT_FALSE(files.empty());

  // The folder object has to live until the checks at the end have run, since `dir` is a reference
  // into it and the filled files lie in it.
  const testing::TemporaryFolder temporary("kovel-page-scripts-");
  const std::filesystem::path& dir = temporary.path();
  // The bridge is filled with a key that holds a quote, a backslash, a closing script tag and a
  // line break. A key pasted in without escaping would end the string literal early and fail the
  // syntax check.
  const std::pair<std::string, std::string> filled[] = {
      {"bridge.js", testing::page_bridge("a \"key\" \\ with </script> and\nlines")},
      {"block.js", block()},
  };
  for (const auto& [name, text] : filled) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Node opens the file. Binary mode keeps the line ends as they are in the text.
    std::ofstream(dir / name, std::ios::binary) << text;
    files.push_back(dir / name);
  }
  for (const auto& file : files) EXPECT_TRUE(node_accepts(file)) << file;
}

TEST(PageScriptTexts, TheBlockIsTheFourScriptsInOrderWithOnlyTheDomainFilledIn) {
  // The quotes belong to the placeholder because js_string() writes its own. Replacing just the
  // name between them would leave the domain quoted twice.
  const std::string placeholder = "\"__KOVEL_PLATFORM_DOMAIN__\"";
  const auto source = [&](const char* name) { return testing::read_text(scripts_dir / name); };
  // Gives a script's source with the first placeholder replaced. A second one in the same script
  // would stay in the expected text, so the comparison below would then fail if block() fills in
  // both.
  const auto with_domain = [&](const char* name) {
    std::string text = source(name);
    EXPECT_NE(text.find(placeholder), std::string::npos) << name;
    // The expectation above does not end the function, and replace() throws when its position is
    // npos, so a script without the placeholder is returned unchanged.
    if (text.find(placeholder) != std::string::npos)
      text.replace(text.find(placeholder), placeholder.size(), js_string(platform_domain));
    return text;
  };

  // The four texts are joined with nothing between them, so each script has to end in a way that
  // lets the next one start. Scripts taken with source() must appear in the block byte for byte.
  EXPECT_EQ(block(), with_domain("desktop_bridge.js") + source("scope_guard.js") + with_domain("app_store_bridge.js") +
                         source("app_ready.js"));
  // Both calls must yield the same object: block() returns a reference to one string that outlives
  // the call, not a fresh copy each time.
  EXPECT_EQ(&block(), &block());
}

// --- js_string -----------------------------------------------------------------

TEST(JsString, WritesTheEscapedFormOfEachCharacter) {
  // U+FFFD in UTF-8, the character that stands for bytes that are not valid UTF-8. The last two
  // cases show one for a lone 0xFF and one, not two, for a sequence of three bytes that breaks off
  // after the second.
  const std::string replacement = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20",
       R"("https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"'single'", R"("'single'")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {std::string("\0", 1), R"("\0")"},
      // \0 before a digit would be an octal escape.
      {std::string("\0" "7", 2), R"("\u{0}7")"},
      {"\x01\x1B\x1F\x7F", R"("\u{1}\u{1b}\u{1f}\u{7f}")"},
      {"\xC2\x85\xC2\xA0", R"("\u{85}\u{a0}")"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", R"("line\u{2028}para\u{2029}")"},
      {"\xE2\x80\x8B\xE2\x80\x8F\xEF\xBB\xBF", R"("\u{200b}\u{200f}\u{feff}")"},
      {"\xEE\x80\x80\xEF\xB7\x90\xEF\xBF\xBF", R"("\u{e000}\u{fdd0}\u{ffff}")"},
      {"</script><!--", R"("\u{3c}/script>\u{3c}!--")"},
      {"a > b & c", R"("a > b & c")"},
      {"\xD8\xAA\xD8\xA8\xD9\x88 fa-IR", "\"\xD8\xAA\xD8\xA8\xD9\x88 fa-IR\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"a\xFF" "b", "\"a" + replacement + "b\""},
      {"\xE2\x82", "\"" + replacement + "\""},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(js_string(text), literal) << text;
}

TEST(JsString, NodeReadsEachLiteralBackAsItsText) {
  std::vector<std::string> texts = {
      "say \"hi\" \\ 'there'", std::string("\0" "1\0\0" "9", 5), "a\tb\rc\nd\x0B\x0C\x08",
      "</script></SCRIPT><!-- -->", "\xE2\x80\xA8\xE2\x80\xA9", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
      "\xD8\xAA\xD8\xA8\xD9\x88", "a\xFF\xC0\xAF" "b", "\\u{41}\\x41\\n${x}`",
  };
  // The ASCII characters 0 to 127 in one text, so escapes are also tested next to one another. The
  // loop stops before 0x80, because a single byte from there on is not valid UTF-8.
  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) every_ascii += static_cast<char>(c);
  texts.push_back(every_ascii);

  json literals = json::array();
  for (const std::string& text : texts) literals.push_back(js_string(text));
  const json answer = oracle("js_literal_oracle.mjs", {{"literals", literals}});
  // The loop below pairs texts and answers by index, so a different count has to end the test
  // first.
  ASSERT_EQ(answer["values"].size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const json& read = answer["values"][i];
    ASSERT_TRUE(read["ok"].get<bool>()) << literals[i] << ": " << read.value("error", "");
    // js_string() replaces invalid bytes, so what Node reads is the repaired text. Comparing with
    // the raw one would fail for the entry that holds 0xFF and 0xC0 0xAF.
    EXPECT_EQ(read["value"], utf8::replace_invalid(texts[i])) << literals[i];
    // Copied out as a plain string because printing or dumping a JSON string adds quotes and
    // escapes of its own, which would hide a raw line break from the search below.
    const std::string literal = literals[i];
    // A raw line break ends a string literal, U+2028 and U+2029 did so before ES2019, and `<`
    // could begin a closing script tag inside an inline script. Reading the value back correctly
    // does not prove these absent, hence the separate search.
    for (const char* unsafe : {"<", "\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
      EXPECT_EQ(literal.find(unsafe), std::string::npos) << literal;
    }
  }
}

// Writes one code point as UTF-8. For U+20AC the lead byte is 0xE0 | 2 = 0xE2, the middle byte
// 0x80 | 2 = 0x82 and the last 0x80 | 0x2C = 0xAC. The caller must leave out surrogates, which
// have no valid UTF-8 form.
std::string encode(char32_t c) {
  std::string out;
  // A single byte has to return here, because the branches below all share the final line that
  // adds the last continuation byte.
  if (c < 0x80) return out += static_cast<char>(c), out;
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

TEST(JsString, EscapesExactlyTheCodePointsNodeCountsUnprintable) {
  // Collects the escaped code points as [first, last] pairs, the form in which the Node script
  // reports its own ranges, so more than a million results shrink to a list that can be compared
  // and read.
  json ours = json::array();
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates cannot be encoded. `<` is left out because js_string() escapes it for the sake of
    // the surrounding page although it is printable, so Node's list would not contain it.
    if ((c >= 0xD800 && c <= 0xDFFF) || c == U'<') continue;
    // rfind() with position 0 is a test for a prefix. Characters with a short escape, such as tab
    // or the quote, do not match it and are left out of the ranges.
    if (js_string(encode(c)).rfind("\"\\u{", 0) != 0) continue;
    const auto code = static_cast<std::uint32_t>(c);
    // Extends the last range when this code point follows it directly: if 5, 6 and 7 are escaped,
    // [5, 5] grows to [5, 7]. A skipped code point breaks a range, so nothing below the surrogates
    // is ever joined to U+E000.
    if (!ours.empty() && ours.back()[1] == code - 1) {
      ours.back()[1] = code;
    } else {
      ours.push_back({code, code});
    }
  }
  EXPECT_EQ(ours, oracle("js_literal_oracle.mjs", {{"unprintable", true}})["ranges"]);
}

// --- the shell's bridge ----------------------------------------------------------

json call(const std::string& path, json args = json::array(), const std::string& keep = "") {
  // A step that calls a function by its path from window. With `keep`, the result is stored under
  // that name, and a later step can call it as `$name`, which is how the event test gets hold of a
  // listener's stop function.
  json step = {{"call", path}, {"args", std::move(args)}};
  if (!keep.empty()) step["keep"] = keep;
  return step;
}

json handler(const std::string& name, bool throws = false) {
  return {{"$handler", name}, {"throws", throws}};
}

TEST(Bridge, InvokeSettlesWithTheEnvelopeAndRejectsOnlyWithText) {
  struct Case {
    json reply;
    std::string status;
    json value;
  };
  // The shell may answer with an object or with its JSON text. An "ok" of false rejects with the
  // value as the reason, a failed or throwing post rejects with its message, and a reply that is
  // not JSON, is null or lacks "ok" gives one fixed text, so the page's code is not left waiting
  // on a reply it cannot read.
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
    const std::string command = "command_" + std::to_string(i);
    replies[command] = cases[i].reply;
    steps.push_back(call("__KOVEL__.core.invoke", {command, {{"n", i}}}));
  }
  const json page = {{"href", panel_page}, {"handler", {{"replies", replies}}}};
  const json answer = run_page(page, {testing::page_bridge("k-1")}, steps);

  ASSERT_EQ(answer["results"].size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json& result = answer["results"][i];
    EXPECT_EQ(result["status"], cases[i].status) << i;
    EXPECT_EQ(result["value"], cases[i].value) << i;
    // Rejection reasons are plain strings and not Error objects, so page code can show them
    // directly.
    if (cases[i].status == "rejected") {
      EXPECT_EQ(result["type"], "string") << i;
    }
    // The arguments are compared as text, since the bridge sends them already serialized: for case
    // 3 the message holds the string `{"n":3}`, not an object.
    EXPECT_EQ(answer["toShell"][i], json({{"key", "k-1"}, {"command", "command_" + std::to_string(i)}, {"args", json({{"n", i}}).dump()}}));
  }
}

// The bridge turns the arguments into JSON text itself: what JSON drops is
// dropped, what has no JSON text rejects at once, and a text `data` goes
// beside the rest.
TEST(Bridge, SendsArgumentsAsTheirJsonTextAndRejectsWhatHasNoneAtOnce) {
  // Runs as a page script after the bridge, because values such as a symbol, a proxy or a cycle
  // cannot be written into a JSON step. The outcomes arrive later through promises and are
  // gathered in window.settled. The 50000 nested arrays are there to make serialization itself
  // fail by its depth.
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
  // Replies exist for the nine calls that must reach the shell. The other four have none, as they
  // are to be turned down inside the bridge.
  json replies = json::object();
  for (const char* name : {"function_member", "symbol", "symbol_member", "proxy", "weak_map", "undefined", "data",
                           "data_not_text", "data_to_json"}) {
    replies[name] = {{"ok", true}, {"value", nullptr}};
  }
  const json page = {{"href", panel_page}, {"handler", {{"replies", replies}}}};
  const json answer = run_page(page, {testing::page_bridge("k"), caller}, {}, {"settled"});

  // Leaving out `args` and sending "{}" are different results: JSON.stringify() gives nothing for
  // a bare symbol, so that message has no "args" at all, whereas undefined arguments are replaced
  // by an empty object. A `data` that is a string travels beside the rest, but a number stays
  // inside the arguments, and an object with toJSON() sends just what that returns.
  const auto sent = [](const char* command, std::optional<std::string> args, std::optional<std::string> data = {}) {
    json message = {{"key", "k"}, {"command", command}};
    if (args) message["args"] = *args;
    if (data) message["data"] = *data;
    return message;
  };
  // The whole list is compared in order, which also proves that none of the four unsendable calls
  // was posted.
  EXPECT_EQ(answer["toShell"], json({sent("function_member", R"({"n":1})"), sent("symbol", std::nullopt),
                                     sent("symbol_member", "{}"), sent("proxy", R"({"a":1})"), sent("weak_map", "{}"),
                                     sent("undefined", "{}"), sent("data", R"({"n":1})", "QUJD"),
                                     sent("data_not_text", R"({"data":5})"),
                                     sent("data_to_json", R"({"replaced":true})")}));
  const json& settled = answer["globals"]["settled"];
  const std::string unsendable = "the call's arguments cannot be sent as JSON: ";
  EXPECT_EQ(settled["throwing_getter"], unsendable + "a getter that throws");
  // Just the beginning is checked here, because the rest of the reason is the JavaScript engine's
  // own wording. The getter's error above is thrown by the test's script, so its full text is
  // known.
  for (const char* name : {"cycle", "big_int", "deep"}) {
    EXPECT_TRUE(settled[name].get<std::string>().starts_with(unsendable)) << name << ": " << settled[name];
  }
  EXPECT_EQ(settled["proxy"], "resolved");
  EXPECT_EQ(settled.size(), 13u) << "every call settles";
}

TEST(Bridge, TheInternalInvokeDefaultsArgumentsAndCarriesAnyKeyIntact) {
  // A quote, a backslash, a closing script tag, a line feed and U+2028 together: the key passes
  // through js_string() into the script and must return unchanged with the messages.
  const std::string key = "a \"key\" \\ with </script>\n\xE2\x80\xA8";
  const json page = {{"href", panel_page},
                     {"handler", {{"replies", {{"ping", {{"ok", true}, {"value", "pong"}}}}}}}};
  const json answer = run_page(page, {testing::page_bridge(key)},
                               {call("__KOVEL_IPC__.invoke", {"ping"}), call("__KOVEL_IPC__.invoke", {"ping", nullptr})});
  EXPECT_EQ(answer["results"][0]["value"], "pong");
  // One expected message serves for both calls: an argument left out and an explicit null are each
  // sent as an empty object.
  const json sent = {{"key", key}, {"command", "ping"}, {"args", "{}"}};
  EXPECT_EQ(answer["toShell"], json({sent, sent}));
}

TEST(Bridge, WithoutTheMessageHandlerEveryInvokeRejectsWithText) {
  // The page description has no "handler", so there is nothing to post to. The calls must still
  // return promises that reject, as an exception thrown at the caller would show up in the run's
  // errors.
  const json answer = run_page({{"href", panel_page}}, {testing::page_bridge("k")},
                               {call("__KOVEL__.core.invoke", {"tts_stop"}), call("__KOVEL_IPC__.invoke", {"x", json::object()})});
  for (const json& result : answer["results"]) {
    EXPECT_EQ(result["status"], "rejected");
    EXPECT_EQ(result["value"], "the shell's message handler is missing");
  }
}

TEST(Bridge, NoPathFromWindowLeadsToTheKey) {
  const std::string key = "secret-7f3a9c";
  const json page = {{"href", panel_page},
                     {"panelUrl", "planted-" + key},
                     {"handler", {{"replies", {{"c", {{"ok", true}, {"value", 1}}}}}}}};
  // The call goes first, so that a copy of the key left behind by an actual invoke would be found
  // as well. The scan step then searches what can be reached from window for the text.
  const json answer = run_page(page, {testing::page_bridge(key)},
                               {call("__KOVEL__.core.invoke", {"c"}), {{"scan", key}}});
  // The planted copy shows that the scan reaches what it should.
  EXPECT_EQ(answer["results"][1]["value"], json({"window.__KV_PANEL_URL"}));
  // Confirms that this key was really in use; otherwise the scan would prove nothing by not
  // finding it.
  EXPECT_EQ(answer["toShell"][0]["key"], key);
}

TEST(Bridge, ASecondEvaluationKeepsTheFirstBridge) {
  const json page = {{"href", panel_page}, {"handler", {{"replies", {{"c", {{"ok", true}, {"value", 1}}}}}}}};
  const json answer = run_page(page, {testing::page_bridge("first"), testing::page_bridge("second")},
                               {call("__KOVEL_IPC__.invoke", {"c"}), call("__KOVEL__.core.invoke", {"c"})});
  // The loop below would pass on an empty list, so both messages have to be there first. They
  // carry the first key even though the second evaluation brought another.
  ASSERT_EQ(answer["toShell"].size(), 2u);
  for (const json& sent : answer["toShell"]) EXPECT_EQ(sent["key"], "first");
}

TEST(Bridge, EventsReachEachListenerOfTheirNameUntilItStopsListening) {
  // The two listen functions differ in what they resolve with: the public one gives a function
  // that ends the listening, the internal one an id. The throwing listener sits between two others
  // on purpose, so that its exception would be seen to cut off the one behind it.
  const json answer = run_page(
      {{"href", panel_page}}, {testing::page_bridge("k")},
      {call("__KOVEL__.event.listen", {"kovel://update-progress", handler("page")}, "stop_page"),
       call("__KOVEL_IPC__.listen", {"kovel://update-progress", handler("failing", true)}),
       call("__KOVEL_IPC__.listen", {"kovel://update-progress", handler("shell")}, "shell_id"),
       call("__KOVEL_IPC__.listen", {"other", handler("other")}),
       call("__KOVEL_IPC__.dispatch", {"kovel://update-progress", json({{"received", 1}}).dump()}),
       call("$stop_page"),
       call("__KOVEL_IPC__.dispatch", {"kovel://update-progress", "2"}),
       call("__KOVEL__.event.listen", {"x", "not a function"})});

  const json& results = answer["results"];
  EXPECT_EQ(results[0]["status"], "resolved");
  EXPECT_EQ(results[0]["type"], "function");
  EXPECT_EQ(results[7]["status"], "rejected");
  EXPECT_EQ(results[7]["type"], "string");

  const json failing_id = results[1]["value"];
  const json shell_id = results[2]["value"];
  const json first = {{"received", 1}};
  // The first dispatch reaches three listeners and the second two, since the page's own has
  // stopped by then. The listener for "other" does not appear. The page's id is null here because
  // its caller was given a function and no id to compare with.
  const std::vector<std::tuple<std::string, json, json>> expected = {
      {"page", nullptr, first}, {"failing", failing_id, first}, {"shell", shell_id, first},
      {"failing", failing_id, 2}, {"shell", shell_id, 2}};
  const json& handled = answer["handled"];
  ASSERT_EQ(handled.size(), expected.size()) << handled;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [name, id, payload] = expected[i];
    const json& argument = handled[i]["argument"];
    EXPECT_EQ(handled[i]["handler"], name) << i;
    EXPECT_EQ(argument["event"], "kovel://update-progress") << i;
    EXPECT_EQ(argument["payload"], payload) << i;
    if (!id.is_null()) {
      EXPECT_EQ(argument["id"], id) << i;
    }
  }
  // The page's listener has an id too, visible only in the event it receives, and it must differ
  // from those handed out through the internal interface.
  EXPECT_NE(handled[0]["argument"]["id"], failing_id);
  EXPECT_NE(failing_id, shell_id);
  // One console entry for each of the two events that met the throwing listener: its exception is
  // reported but does not disturb the dispatch.
  EXPECT_EQ(answer["console"].size(), 2u);
}

// --- desktop bridge ---------------------------------------------------------------

json speech(const json& data, const std::string& origin = web_origin, const std::string& source = "other") {
  return {{"message", {{"data", data}, {"origin", origin}, {"source", source}}}};
}

// Carries neither language nor rate, so the call that follows must show the defaults that spoken()
// fills in.
json speak(const std::string& text) { return {{"type", "kovel.tts.speak"}, {"text", text}}; }
const json ping = {{"type", "kovel.tts.ping"}};
const json stop = {{"type", "kovel.tts.stop"}};
const json pong = {{"type", "kovel.tts.pong"}};

json speech_page(bool available = true) {
  // `answers` sets how a command of the page API settles. Since `available` is resolved as the
  // answer to the probe, false stands for a shell that replies but has no speech.
  return {{"href", panel_page}, {"api", true}, {"answers", {{"tts_available", {{"resolve", available}}}}}};
}

json api_call(const std::string& command, json args = json::object()) {
  return {{"via", "api"}, {"command", command}, {"args", std::move(args)}};
}

json spoken(const std::string& text, const std::string& lang = "fa-IR", json rate = 1.0) {
  // The expected rate of 1.0 also matches a 1 from Node, because nlohmann's JSON compares integers
  // and floating-point numbers by value.
  return api_call("tts_speak", {{"text", text}, {"lang", lang}, {"rate", std::move(rate)}});
}

TEST(DesktopBridge, SpeaksTheCutAndTrimmedTextWithItsLanguageAndAnAcceptedRate) {
  // Four bytes in UTF-8 but two units in a JavaScript string. The limit of 400 counts those units,
  // so 300 of them, 600 units, are cut to 200.
  const std::string emoji = "\xF0\x9F\x98\x80";
  std::string emoji_300;
  std::string emoji_200;
  for (int i = 0; i < 300; ++i) emoji_300 += emoji;
  for (int i = 0; i < 200; ++i) emoji_200 += emoji;
  struct Case {
    json data;
    json expected;  // null: nothing spoken
  };
  // The accepted rates here are 0.5 and 2, while 0, -1, 2.5 and a text fall back to 1. A refused
  // rate or a language that is not text does not stop the speaking; an empty or missing text does.
  // A text of blanks is empty once trimmed and is dropped too.
  const json speak_type = "kovel.tts.speak";
  const Case cases[] = {
      {speak(std::string(400, 'b') + std::string(100, 'c')), spoken(std::string(400, 'b'))},
      // Cut first, then trimmed: the two spaces count towards the 400.
      {speak("  " + std::string(398, 'd') + "eeeeee"), spoken(std::string(398, 'd'))},
      {speak(emoji_300), spoken(emoji_200)},
      {speak("     "), nullptr},
      {speak(""), nullptr},
      {{{"type", speak_type}, {"text", 42}}, nullptr},
      {{{"type", speak_type}}, nullptr},
      {{{"type", speak_type}, {"text", "rate 0"}, {"rate", 0}}, spoken("rate 0")},
      {{{"type", speak_type}, {"text", "rate 2.5"}, {"rate", 2.5}}, spoken("rate 2.5")},
      {{{"type", speak_type}, {"text", "rate x"}, {"rate", "x"}}, spoken("rate x")},
      {{{"type", speak_type}, {"text", "rate -1"}, {"rate", -1}}, spoken("rate -1")},
      {{{"type", speak_type}, {"text", "rate 2"}, {"rate", 2}}, spoken("rate 2", "fa-IR", 2)},
      {{{"type", speak_type}, {"text", "rate 0.5"}, {"rate", 0.5}}, spoken("rate 0.5", "fa-IR", 0.5)},
      {{{"type", speak_type}, {"text", " en "}, {"lang", "en-US"}}, spoken("en", "en-US")},
      {{{"type", speak_type}, {"text", "lang 5"}, {"lang", 5}}, spoken("lang 5")},
  };
  json steps = {speech(ping)};  // the probe, so every speak below finds speech available
  json expected = {api_call("tts_available")};
  // All cases run in one page, and the calls are compared as one list. A case that should say
  // nothing adds no entry, so an unwanted call shifts the list and fails the test.
  for (const Case& c : cases) {
    steps.push_back(speech(c.data));
    if (!c.expected.is_null()) expected.push_back(c.expected);
  }
  const json answer = run_page(speech_page(), {block()}, steps);
  EXPECT_EQ(answer["calls"], expected);
}

TEST(DesktopBridge, HandlesMessagesOnlyFromTrustedOrigins) {
  struct Case {
    std::string origin;
    bool trusted;
  };
  const Case cases[] = {
      {web_origin, true},
      {"https://" + platform_domain, true},
      {"https://deep.sub." + platform_domain + ":8443", true},
      {"http://localhost:3000", true},
      {"http://127.0.0.1:8080", true},
      {"https://evil.example", false},
      {"https://" + platform_domain + ".evil.example", false},
      {"https://evil" + platform_domain, false},
      {"https://127.0.0.2", false},
      {"null", false},
      {"not an origin", false},
      {"", false},
  };
  json steps = {speech(ping)};
  json expected = {api_call("tts_available")};
  for (const Case& c : cases) {
    // The origin is part of the spoken text, so a difference between the lists names the case that
    // caused it.
    steps.push_back(speech(speak("from " + c.origin), c.origin));
    if (c.trusted) expected.push_back(spoken("from " + c.origin));
  }
  const json answer = run_page(speech_page(), {block()}, steps);
  EXPECT_EQ(answer["calls"], expected);
}

TEST(DesktopBridge, IgnoresMessagesThatAreNotItsOwn) {
  // The bridge's own pong is in the list because an answer can be posted to the page itself;
  // treating it as a request would start a needless round. The empty call list also shows that
  // none of these messages sets off the probe.
  const json answer = run_page(speech_page(), {block()},
                               {speech(nullptr), speech("kovel.tts.ping"), speech({{"type", 5}}),
                                speech({{"type", "other.tts.ping"}}), speech({{"type", "kovel.tts.unknown"}}),
                                speech(pong)});
  EXPECT_EQ(answer["calls"], json::array());
  EXPECT_EQ(answer["posted"], json::array());
}

TEST(DesktopBridge, PongsToTheAskingWindowOnlyWhenSpeechExists) {
  // Four pings lead to a single probe, as its answer is remembered. A ping without a source is
  // answered to the page itself, and one whose window has gone gets no answer and raises no error.
  // The target is the asking origin, so the pong is not delivered if that window has moved
  // elsewhere.
  const json answer = run_page(speech_page(), {block()},
                               {speech(ping), speech(ping, web_origin, "none"), speech(ping, "http://localhost:5173"),
                                speech(ping, web_origin, "gone")});
  EXPECT_EQ(answer["calls"], json({api_call("tts_available")}));
  EXPECT_EQ(answer["posted"], json({{{"to", "other"}, {"message", pong}, {"targetOrigin", web_origin}},
                                    {{"to", "self"}, {"message", pong}, {"targetOrigin", web_origin}},
                                    {{"to", "other"}, {"message", pong}, {"targetOrigin", "http://localhost:5173"}}}));

  // An opaque page trusts messages of its own "null" origin, and answers to any.
  json opaque = speech_page();
  opaque["href"] = "about:blank";
  // "null" is how an opaque origin is written in an event, but postMessage() does not accept it as
  // a target, so the wildcard is the one form that can reach such a window.
  const json from_opaque = run_page(opaque, {block()}, {speech(ping, "null")});
  EXPECT_EQ(from_opaque["posted"], json({{{"to", "other"}, {"message", pong}, {"targetOrigin", "*"}}}));
}

TEST(DesktopBridge, StaysSilentWhenSpeechIsMissingOrUnknown) {
  struct Case {
    std::string name;
    json page;
    json calls;
  };
  json rejecting = speech_page();
  rejecting["answers"]["tts_available"] = {{"reject", "no speech here"}};
  // A false answer, a rejected probe and a page without the API must all look the same to the
  // asking page: no pong. The single probe for several messages shows that a negative answer is
  // remembered too. Without the API there is not even a probe to record.
  const Case cases[] = {
      {"answers false", speech_page(false), {api_call("tts_available")}},
      {"rejects", rejecting, {api_call("tts_available")}},
      {"no page API", {{"href", panel_page}}, json::array()},
  };
  for (const Case& c : cases) {
    const json answer = run_page(c.page, {block()},
                                 {speech(ping), speech(ping), speech(speak("hello")), speech(stop)});
    EXPECT_EQ(answer["calls"], c.calls) << c.name;
    EXPECT_EQ(answer["posted"], json::array()) << c.name;
  }
}

TEST(DesktopBridge, StopsOnlyOnceSpeechIsKnownToExist) {
  // Two stops are sent but one tts_stop comes out: a stop that arrives before the probe has no
  // speech to end and is dropped.
  const json answer = run_page(speech_page(), {block()}, {speech(stop), speech(ping), speech(stop)});
  EXPECT_EQ(answer["calls"], json({api_call("tts_available"), api_call("tts_stop")}));
}

TEST(DesktopBridge, DropsASpeakThatArrivesWhileTheFirstProbeWaits) {
  // The "messages" step delivers both requests in one go, before the probe's promise can settle.
  // The first is held until the answer comes and then spoken, the second is lost, and the third
  // finds the answer already known.
  const json answer = run_page(speech_page(), {block()},
                               {{{"messages", {speech(speak("first"))["message"], speech(speak("second"))["message"]}}},
                                speech(speak("third"))});
  EXPECT_EQ(answer["calls"], json({api_call("tts_available"), spoken("first"), spoken("third")}));
}

TEST(DesktopBridge, LooksForThePageApiAtEveryCall) {
  const json answer = run_page(speech_page(), {block()},
                               {speech(ping), {{"install", "api"}, {"label", "later api"}}, speech(speak("hi"))});
  json later = spoken("hi");
  // The probe went to the first API and the speech to its replacement, so the bridge must not keep
  // a reference to the object it saw at the start.
  later["via"] = "later api";
  EXPECT_EQ(answer["calls"], json({api_call("tts_available"), later}));
}

TEST(DesktopBridge, InstallsOnceWhenTheBlockRunsTwice) {
  // A second set of listeners would speak the text twice and send two pongs, so the number of
  // calls and of posts is the proof here; the two globals are the marks that the block leaves on
  // window.
  const json answer = run_page(speech_page(), {block(), block()}, {speech(ping), speech(speak("once"))},
                               {"__KOVEL_DESKTOP_BRIDGE_INSTALLED__", "__KOVEL_DESKTOP__"});
  EXPECT_EQ(answer["calls"], json({api_call("tts_available"), spoken("once")}));
  EXPECT_EQ(answer["posted"].size(), 1u);
  EXPECT_EQ(answer["globals"], json({{"__KOVEL_DESKTOP_BRIDGE_INSTALLED__", true}, {"__KOVEL_DESKTOP__", true}}));
}

// --- launcher scope guard -----------------------------------------------------------

TEST(ScopeGuard, TargetSendsLauncherEntriesBackToTheStart) {
  // The function under test takes the start address, the current address and the referrer, and
  // returns where the window should go, or an empty string to leave it where it is.
  struct Case {
    std::string start;
    std::string current;
    std::string referrer;
    std::string target;
  };
  std::string upper_host(config::web_host);
  // toupper() is undefined for negative values, which plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : upper_host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string& s = start_address;
  const std::string& o = web_origin;
  // The launcher is the root, /index.html, /index.htm or /home of the start's own origin, and a
  // query with next, ticket, kovel_sso or signin keeps the window there, even with an empty value.
  // Another panel is sent back just when the referrer is the launcher. Paths match by whole
  // segments: /app/media-video/watch/5 is inside the start panel, /app/media-videos is not. A
  // start address must name a panel under /app/, and the browser panel and its subpages are
  // exempt, while /app/browsers is not.
  const Case cases[] = {
      {s, o, "", s},
      {s, o + "/", "", s},
      {s, o + "/index.html", "", s},
      {s, o + "/index.htm", "", s},
      {s, o + "/home", "", s},
      {s, o + "/?lang=fa#top", "", s},
      {"https://" + upper_host + ":443/app/media-video?standalone=1", o + "/", "", o + "/app/media-video?standalone=1"},
      {s, o + "/home/", "", ""},
      {s, o + "/?next=/app/x", "", ""},
      {s, o + "/?ticket=", "", ""},
      {s, o + "/index.html?kovel_sso", "", ""},
      {s, o + "/home?a=1&signin=1", "", ""},
      {s, o + "/app/media-video", "", ""},
      {s, o + "/app/media-video/watch/5", o + "/", ""},
      {s, o + "/app/media-videos", "", ""},
      {s, o + "/app/media-videos", o + "/", s},
      {s, o + "/app/terminal", o + "/index.html?x=1", s},
      {s, o + "/app/terminal", o + "/app/media-video", ""},
      {s, o + "/app/terminal", "https://other.example/", ""},
      {s, o + "/app/terminal", "not a url", ""},
      {s, "https://other.example/", "", ""},
      {s, "http://" + std::string(config::web_host) + "/", "", ""},
      {s, o + ":8443/", "", ""},
      {"not a url", o + "/", "", ""},
      {s, "not a url", "", ""},
      {o + "/app/", o + "/", "", ""},
      {o + "/app//x", o + "/", "", ""},
      {o + "/apps/x", o + "/", "", ""},
      {o + "/", o + "/home", "", ""},
      {o + "/app/browser", o + "/", "", ""},
      {o + "/app/browser/tab?x=1", o + "/home", o + "/", ""},
      {o + "/app/browsers", o + "/", "", o + "/app/browsers"},
      {"kovel://localhost/app/x", "kovel://localhost/", "", ""},
  };
  json steps = json::array();
  // Called directly with all three addresses, so the outcome does not depend on the page around
  // it. That page has no start address, which is why nothing may be replaced in the end.
  for (const Case& c : cases) steps.push_back(call("__kvScopeTarget", {c.start, c.current, c.referrer}));
  const json answer = run_page({{"href", panel_page}}, {block()}, steps);
  ASSERT_EQ(answer["results"].size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(answer["results"][i]["value"], cases[i].target)
        << cases[i].start << " | " << cases[i].current << " | " << cases[i].referrer;
  }
  EXPECT_EQ(answer["replaced"], json::array());
}

json guarded_page(const std::string& href) {
  // `panelUrl` appears in the page as window.__KV_PANEL_URL, from which the guard learns its start
  // address.
  return {{"href", href}, {"panelUrl", start_address}};
}

TEST(ScopeGuard, ReplacesOnlyATopWindowWithAStartAddress) {
  struct Case {
    std::string name;
    json page;
    bool replaced;
  };
  json sub_frame = guarded_page(web_origin + "/");
  sub_frame["top"] = false;
  json no_panel = guarded_page(web_origin + "/");
  no_panel.erase("panelUrl");
  json empty_panel = guarded_page(web_origin + "/");
  empty_panel["panelUrl"] = "";
  json number_panel = guarded_page(web_origin + "/");
  number_panel["panelUrl"] = 5;
  // Reading the referrer throws here. The window is on a launcher address, for which the referrer
  // does not matter, so it must be moved all the same.
  json unreadable_referrer = guarded_page(web_origin + "/home");
  unreadable_referrer["referrerThrows"] = true;
  json from_launcher = guarded_page(web_origin + "/app/terminal");
  from_launcher["referrer"] = web_origin + "/";
  json from_own_panel = guarded_page(web_origin + "/app/terminal");
  from_own_panel["referrer"] = panel_page;
  // A missing, empty or non-text start address turns the guard off, and so does running in a
  // sub-frame, where a replacement would move an embedded page instead of the window. The last two
  // differ in nothing but the referrer: from the launcher the window goes back, from its own panel
  // it may stay on the other one.
  const Case cases[] = {
      {"launcher root", guarded_page(web_origin + "/"), true},
      {"launcher root with next", guarded_page(web_origin + "/?next=1"), false},
      {"own panel", guarded_page(panel_page + "/x"), false},
      {"sub-frame", sub_frame, false},
      {"no start address", no_panel, false},
      {"empty start address", empty_panel, false},
      {"start address not a string", number_panel, false},
      {"referrer unreadable", unreadable_referrer, true},
      {"reached from the launcher", from_launcher, true},
      {"reached from the own panel", from_own_panel, false},
  };
  for (const Case& c : cases) {
    const json answer = run_page(c.page, {block()}, json::array(), {"__KV_SCOPE_GUARD__", "__kvScopeTarget"});
    EXPECT_EQ(answer["replaced"], c.replaced ? json({start_address}) : json::array()) << c.name;
    // The mark and the function are present even where the guard does nothing, so the decision not
    // to move comes after the installation. A function is reported by its type name, as JSON has
    // no form for it.
    EXPECT_EQ(answer["globals"], json({{"__KV_SCOPE_GUARD__", true}, {"__kvScopeTarget", "function"}})) << c.name;
  }
}

TEST(ScopeGuard, BouncesAtMostThreeTimesInARowWithinFifteenSeconds) {
  json items = json::object();
  std::vector<std::size_t> replaced;
  // Each turn stands for a new document in the same window: it starts with the storage that the
  // last one left. The block is evaluated twice in each, and the count of one shows that the
  // second evaluation does not bounce again.
  for (int document = 0; document < 4; ++document) {
    json page = guarded_page(web_origin + "/");
    page["items"] = items;
    const json answer = run_page(page, {block(), block()});
    replaced.push_back(answer["replaced"].size());
    items = answer["storage"];
  }
  EXPECT_EQ(replaced, (std::vector<std::size_t>{1, 1, 1, 0}));
  // The fourth document is refused and leaves the count at 3 instead of raising it. The ten
  // seconds of tolerance cover the time that the Node runs take.
  const json record = json::parse(items["kovel.scope.bounce"].get<std::string>());
  EXPECT_EQ(record["n"], 3);
  EXPECT_NEAR(record["t"].get<double>(), static_cast<double>(now_ms()), 10000.0);
}

TEST(ScopeGuard, CountsOnlyAFreshWellFormedRecord) {
  // The stored record is made from the time of its own run, since a run of
  // the script can take seconds on a loaded machine.
  struct Case {
    std::function<std::string(std::int64_t now)> stored;
    bool replaced;
    int count_after;
  };
  // Yields a function that writes a record `age` milliseconds old once it is given the time. Both
  // values are captured by copy, since the function is called long after record() has returned.
  const auto record = [](json n, std::int64_t age) {
    return [n, age](std::int64_t now) { return json({{"n", n}, {"t", now - age}}).dump(); };
  };
  const auto text = [](std::string stored) { return [stored](std::int64_t) { return stored; }; };
  // Ages of 14000 and 16000 lie on either side of the fifteen seconds: the first still blocks, the
  // second starts again at 1. A count of 2.9 loses its fraction and becomes 2 + 1 = 3. A count or
  // time stored as text, a null or an array is treated as no record at all, so the window moves
  // and the new count is 1.
  const Case cases[] = {
      {record(3, 1000), false, 3},
      {record(3, 14000), false, 3},
      {record(3, 16000), true, 1},
      {record(2, 1000), true, 3},
      {record(2.9, 1000), true, 3},
      {record("3", 1000), true, 1},
      {[](std::int64_t now) { return json({{"n", 3}, {"t", std::to_string(now)}}).dump(); }, true, 1},
      {text("null"), true, 1},
      {text("[3]"), true, 1},
  };
  for (const Case& c : cases) {
    json page = guarded_page(web_origin + "/");
    // Made immediately before the run, so that little more than the run itself adds to the
    // record's age.
    const std::string stored = c.stored(now_ms());
    page["items"] = {{"kovel.scope.bounce", stored}};
    const json answer = run_page(page, {block()});
    EXPECT_EQ(answer["replaced"], c.replaced ? json({start_address}) : json::array()) << stored;
    EXPECT_EQ(json::parse(answer["storage"]["kovel.scope.bounce"].get<std::string>())["n"], c.count_after) << stored;
  }
}

TEST(ScopeGuard, CountsInTheAddressWhenStorageFails) {
  struct Case {
    std::string query;
    std::string storage;  // "throws", or a stored value that is not JSON
    json replaced;
  };
  const json first = {start_address + "&kvb=1"};
  const json second = {start_address + "&kvb=2"};
  // The count is read from the launcher address and written to the start address one higher:
  // `kvb=1` gives `kvb=2`, and 2 or more ends the bouncing. Of two such parameters the first
  // counts, `kvb=12` is read as twelve and not as one, an empty value is zero, and `akvb` is a
  // different name. Stored text that is not JSON leads here too, unlike the well-formed but
  // useless records of the test above, which restart the stored count.
  const Case cases[] = {
      {"", "throws", first},
      {"?kvb=1", "throws", second},
      {"?x=1&kvb=1&kvb=5", "throws", second},
      {"?kvb=2", "throws", json::array()},
      {"?x=1&kvb=12", "throws", json::array()},
      {"?kvb=", "throws", first},
      {"?akvb=5", "throws", first},
      {"?kvb=1", "not json {", second},
  };
  for (const Case& c : cases) {
    json page = guarded_page(web_origin + "/" + c.query);
    // "throws" makes the storage itself fail; any other value is put in it as the guard's record.
    if (c.storage == "throws") {
      page["storage"] = "throws";
    } else {
      page["items"] = {{"kovel.scope.bounce", c.storage}};
    }
    const json answer = run_page(page, {block()});
    EXPECT_EQ(answer["replaced"], c.replaced) << c.query << " " << c.storage;
  }
}

TEST(ScopeGuard, NeverMovesAWindowStartedOnTheBrowserPanel) {
  // The first two are launcher addresses and the third is another panel reached from the launcher.
  // With an ordinary start address all three would be sent back, so it is the start on the browser
  // panel that holds them.
  for (const std::string path : {"/", "/home", "/app/terminal"}) {
    json page = guarded_page(web_origin + path);
    page["panelUrl"] = web_origin + "/app/browser?standalone=1";
    page["referrer"] = web_origin + "/";
    EXPECT_EQ(run_page(page, {block()})["replaced"], json::array()) << path;
  }
}

// --- app-ready signal ---------------------------------------------------------------

const json app_ready = {{"via", "ipc"}, {"command", "kovel_app_ready"}};
// The three moments in a page's life, played one at a time so that the trace shows what the script
// waits for at each.
const json load_frame_timers = json::array({{{"load", true}}, {{"frame", true}}, {{"timers", true}}});

json ready_page(json extra = json::object()) {
  json page = {{"href", panel_page}, {"ipc", true}};
  // update() replaces whole top-level keys, so a test can override a default such as `ipc` as well
  // as add to the page.
  page.update(extra);
  return page;
}

TEST(AppReady, SignalsOneFrameAndATimerAfterTheLoad) {
  // The trace mixes the played steps with what the script does in response: the frame is requested
  // after the load, the 120 ms timer is set within that frame, and the signal goes out when the
  // timer fires.
  const json answer = run_page(ready_page(), {block()}, load_frame_timers);
  EXPECT_EQ(answer["trace"], json({"load", "requestAnimationFrame", "frame", "setTimeout 120", "timers",
                                   "ipc kovel_app_ready"}));
  EXPECT_EQ(answer["calls"], json({app_ready}));

  // With the document already complete, waiting for a load event could mean waiting for good, so
  // the script asks for its frame at once. The load step is played last to show that it does not
  // set off a second signal.
  const json loaded = run_page(ready_page({{"readyState", "complete"}}), {block()},
                               {{{"frame", true}}, {{"timers", true}}, {{"load", true}}});
  EXPECT_EQ(loaded["trace"], json({"requestAnimationFrame", "frame", "setTimeout 120", "timers",
                                   "ipc kovel_app_ready", "load"}));

  // A hidden window paints no frame; the main window is hidden until this signal.
  const json hidden = run_page(ready_page({{"visibilityState", "hidden"}}), {block()}, load_frame_timers);
  EXPECT_EQ(hidden["trace"], json({"load", "setTimeout 120", "frame", "timers", "ipc kovel_app_ready"}));
}

TEST(AppReady, SignalsOnlyFromATopPageThatDidNotOptOut) {
  struct Case {
    std::string name;
    json page;
    bool signals;
  };
  const json manual = {{"name", "kovel-splash"}, {"content", "manual"}};
  // To opt out, name and content must both match within the same meta tag, and that tag need not
  // be the first one. The refused case still counts as a call, and because run_page() checks for
  // unhandled rejections, it also shows that the script deals with the refusal.
  const Case cases[] = {
      {"plain page", ready_page(), true},
      {"opt-out", ready_page({{"meta", {{{"name", "viewport"}, {"content", "x"}}, manual}}}), false},
      {"opt-out, already loaded", ready_page({{"meta", {manual}}, {"readyState", "complete"}}), false},
      {"other content", ready_page({{"meta", {{{"name", "kovel-splash"}, {"content", "auto"}}}}}), true},
      {"other name", ready_page({{"meta", {{{"name", "splash"}, {"content", "manual"}}}}}), true},
      {"sub-frame", ready_page({{"top", false}}), false},
      {"no page interface", {{"href", panel_page}}, false},
      {"refused", ready_page({{"answers", {{"kovel_app_ready", {{"reject", "not the main window"}}}}}}), true},
  };
  for (const Case& c : cases) {
    const json answer = run_page(c.page, {block()}, load_frame_timers);
    EXPECT_EQ(answer["calls"], c.signals ? json({app_ready}) : json::array()) << c.name;
  }
}

TEST(AppReady, UsesThePageInterfaceItFoundWhenEvaluated) {
  json steps = load_frame_timers;
  // Put before the load, so the new interface is in place by the time the signal is sent. Had the
  // script looked it up then, the call would be recorded via "later".
  steps.insert(steps.begin(), json{{"install", "ipc"}, {"label", "later"}});
  EXPECT_EQ(run_page(ready_page(), {block()}, steps)["calls"], json({app_ready}));
  // An interface that appears after the evaluation is not picked up either. This is the reverse of
  // the desktop bridge, which looks for its API at each call.
  EXPECT_EQ(run_page({{"href", panel_page}}, {block()}, steps)["calls"], json::array());
}

// --- the whole chain ------------------------------------------------------------------

TEST(PageScripts, TheBlockTalksToTheShellThroughTheBridge) {
  const json ok = {{"ok", true}, {"value", true}};
  const json page = {{"href", web_origin + "/"},
                     {"panelUrl", start_address},
                     {"handler", {{"replies", {{"tts_available", ok}, {"tts_speak", ok}, {"kovel_app_ready", ok}}}}}};
  const json answer = run_page(page, {testing::page_bridge("page-key"), block()},
                               {speech(ping), speech(speak("salam")), {{"load", true}}, {{"frame", true}},
                                {{"timers", true}}});
  const auto sent = [](const std::string& command, json args) {
    return json({{"key", "page-key"}, {"command", command}, {"args", std::move(args)}});
  };
  // The bridge sends each call's arguments as their JSON text.
  json to_shell = answer["toShell"];
  // Parsed back before the comparison, so the order in which the script wrote its argument names
  // does not matter.
  for (json& message : to_shell) message["args"] = json::parse(message["args"].get<std::string>());
  EXPECT_EQ(to_shell, json({sent("tts_available", json::object()),
                                     sent("tts_speak", {{"lang", "fa-IR"}, {"rate", 1}, {"text", "salam"}}),
                                     sent("kovel_app_ready", json::object())}));
  EXPECT_EQ(answer["posted"].size(), 1u);
  EXPECT_EQ(answer["replaced"], json({start_address}));
}

// --- app-store bridge --------------------------------------------------------------

const std::string store_page = web_origin + "/app/bodrin-desktop";

json store_request(json data, const std::string& origin = web_origin, const std::string& source = "self") {
  // Marks the data as a request for the app-store bridge. The mark is the number 1; the same digit
  // as text is ignored. The default source is the page's own window, as that is the one the bridge
  // listens to.
  data["kovelBodrin"] = 1;
  return {{"message", {{"data", std::move(data)}, {"origin", origin}, {"source", source}}}};
}

json store_reply(json fields) {
  // Replies carry a mark of their own, different from that of requests. Both travel through the
  // same window, so the bridge would otherwise receive its own replies as requests.
  fields["kovelBodrinReply"] = 1;
  return {{"to", "self"}, {"message", std::move(fields)}, {"targetOrigin", web_origin}};
}

// Posted without being asked when the bridge starts, which is why the expected lists below begin
// with it.
const json hello_reply = store_reply({{"op", "hello"}, {"ok", true}});

json store_page_setup(json answers = json::object(), const std::string& href = store_page) {
  return {{"href", href}, {"api", true}, {"answers", std::move(answers)}};
}

TEST(AppStoreBridge, SaysHelloOnceOnlyOnTheAppStorePageOfAShell) {
  // Either interface, the page API or the lower one, shows that a shell is present; with neither
  // the bridge stays silent. Subpages of the store count, but a path that merely begins with the
  // same letters does not.
  const std::pair<json, json> cases[] = {
      {store_page_setup(), json::array({hello_reply})},
      {store_page_setup({}, store_page + "/apps?x=1"), json::array({hello_reply})},
      {{{"href", store_page}, {"ipc", true}}, json::array({hello_reply})},
      {{{"href", store_page}}, json::array()},
      {store_page_setup({}, web_origin + "/app/bodrin-desktopx"), json::array()},
      {store_page_setup({}, web_origin + "/app/media-video"), json::array()},
  };
  for (const auto& [page, posted] : cases) {
    // Evaluated twice, as a re-run initialization script would.
    EXPECT_EQ(run_page(page, {block(), block()})["posted"], posted) << page;
  }
}

TEST(AppStoreBridge, ListensOnlyToMarkedRequestsOfItsOwnWindowAndOrigin) {
  json hello = store_request({{"op", "hello"}});
  json unmarked = hello;
  unmarked["message"]["data"]["kovelBodrin"] = "1";
  // A subdomain of the platform is ignored here although the speech bridge accepts it, since these
  // requests can install and start programs. The proper hello comes last: its answer shows that
  // the bridge was listening all along and ignored the others by choice.
  const json steps = {
      store_request({{"op", "hello"}}, web_origin, "other"),
      store_request({{"op", "hello"}}, "https://evil.example"),
      store_request({{"op", "hello"}}, "https://sub." + platform_domain),
      store_request({{"op", "installed"}, {"id", 1}}, "null", "other"),
      unmarked,
      {{"message", {{"data", nullptr}, {"origin", web_origin}, {"source", "self"}}}},
      store_request({{"op", "unknown"}}),
      store_request({{"op", "cancel"}, {"key", "none"}}),
      hello,
  };
  const json answer = run_page(store_page_setup(), {block()}, steps);
  EXPECT_EQ(answer["posted"], json::array({hello_reply, hello_reply}));
  EXPECT_EQ(answer["calls"], json::array());
}

TEST(AppStoreBridge, RefusesEveryAddressOutsideThePlatformDomain) {
  const std::string refused[] = {
      "http://" + platform_domain + "/a.exe",
      "https://evil.example/a.exe",
      "https://" + platform_domain + ".evil.example/a.exe",
      "https://evil" + platform_domain + "/a.exe",
      "https://evil.example/" + platform_domain + "/a.exe",
      "https://evil.example/?u=https://" + platform_domain + "/a.exe",
      "https://" + platform_domain + ":8443/a.exe",
      "https://a_b." + platform_domain + "/a.exe",
      "//evil.example/a.exe",
      "javascript:alert(1)//" + platform_domain + "/",
  };
  // The list covers a wrong scheme, the domain as part of another host, path or query, an explicit
  // port, an underscore in the host name and an address that takes just the scheme from the page.
  // The refusal comes before a job starts, so the shell is not called, not even to cancel.
  for (const std::string& url : refused) {
    const json answer = run_page(store_page_setup(), {block()},
                                 {store_request({{"op", "install"}, {"key", "k"}, {"url", url}})});
    EXPECT_EQ(answer["posted"], json::array({hello_reply, store_reply({{"op", "state"},
                                                                       {"key", "k"},
                                                                       {"state", "failed"},
                                                                       {"reason", "not a Kovel address"}})}))
        << url;
    EXPECT_EQ(answer["calls"], json::array()) << url;
  }
}

// The stand-in page has no fetch: an accepted address gets as far as the
// download, which fails, and the slot is emptied.
TEST(AppStoreBridge, AcceptsPlatformAddressesAndEmptiesTheSlotWhenAJobFails) {
  // Scheme and host are matched without regard to case, and a relative address is resolved against
  // the page, which itself lies on the platform's domain.
  const std::string accepted[] = {
      "https://" + platform_domain + "/a.exe",
      "HTTPS://Deep.Sub-1." + platform_domain + "/dl/a.exe?x=1",
      "/files/a.exe",
      "a.exe",
  };
  for (const std::string& url : accepted) {
    const json answer = run_page(store_page_setup({{"kovel_bodrin_cancel", {{"resolve", nullptr}}}}), {block()},
                                 {store_request({{"op", "install"}, {"key", "k"}, {"url", url}, {"size", 10}})});
    const json& posted = answer["posted"];
    ASSERT_EQ(posted.size(), 3u) << url;
    EXPECT_EQ(posted[1], store_reply({{"op", "state"}, {"key", "k"}, {"state", "downloading"}})) << url;
    EXPECT_EQ(posted[2]["message"]["state"], "failed") << url;
    // The exact reason is left open, as it comes from the missing fetch; it just must not be the
    // refusal of the address.
    EXPECT_NE(posted[2]["message"]["reason"], "not a Kovel address") << url;
    EXPECT_EQ(answer["calls"], json::array({{{"via", "api"}, {"command", "kovel_bodrin_cancel"}, {"args", json::object()}}}))
        << url;
  }
}

TEST(AppStoreBridge, ForwardsInstalledListsAndLaunches) {
  const json apps = json::array({{{"key", "k"}, {"name", "Kovel Tool"}}});
  const json answers = {{"kovel_bodrin_installed", {{"resolve", apps}}}, {"kovel_bodrin_launch", {{"resolve", nullptr}}}};
  // A reply repeats the request's id, so the page can match it to its call. A launch without a
  // path is passed on with an empty one, which leaves the decision to the shell.
  const json answer = run_page(store_page_setup(answers), {block()},
                               {store_request({{"op", "installed"}, {"id", 1}}),
                                store_request({{"op", "launch"}, {"id", 2}, {"path", "C:\\Kovel\\tool.exe"}}),
                                store_request({{"op", "launch"}, {"id", 3}})});
  EXPECT_EQ(answer["posted"], json::array({hello_reply, store_reply({{"op", "installed"}, {"id", 1}, {"apps", apps}}),
                                           store_reply({{"op", "launched"}, {"id", 2}}),
                                           store_reply({{"op", "launched"}, {"id", 3}})}));
  EXPECT_EQ(answer["calls"], json::array({api_call("kovel_bodrin_installed"),
                                          api_call("kovel_bodrin_launch", {{"path", "C:\\Kovel\\tool.exe"}}),
                                          api_call("kovel_bodrin_launch", {{"path", ""}})}));

  // An answer that is not a list becomes an empty list, so the page can loop over `apps` in either
  // case. A refused launch still gets its "launched" reply, now with the error in it.
  const json failing = {{"kovel_bodrin_installed", {{"resolve", "not a list"}}},
                        {"kovel_bodrin_launch", {{"reject", "not a Kovel program"}}}};
  const json failed = run_page(store_page_setup(failing), {block()},
                               {store_request({{"op", "installed"}, {"id", 4}}),
                                store_request({{"op", "launch"}, {"id", 5}, {"path", "x"}})});
  EXPECT_EQ(failed["posted"],
            json::array({hello_reply, store_reply({{"op", "installed"}, {"id", 4}, {"apps", json::array()}}),
                         store_reply({{"op", "launched"}, {"id", 5}, {"error", "not a Kovel program"}})}));
}

// An install job against a stand-in fetch; every command answers at once.
json install_job(json response, json request, json answers = json::object()) {
  json defaults = {{"kovel_bodrin_begin", {{"resolve", "/tmp/kovel-bodrin/x"}}},
                   {"kovel_bodrin_chunk", {{"resolve", 0}}},
                   {"kovel_bodrin_install", {{"resolve", {{"exit", 0}}}}},
                   {"kovel_bodrin_cancel", {{"resolve", nullptr}}}};
  // Test cases without answers of their own pass `{}`, which becomes a JSON null here, and
  // update() throws when given anything but an object.
  if (answers.is_object()) defaults.update(answers);
  json page = store_page_setup(defaults);
  page["fetch"] = std::move(response);
  request["op"] = "install";
  // job_state() and final_progress() expect this key, so a request with another one cannot be
  // compared through them.
  if (!request.contains("key")) request["key"] = "k";
  return run_page(page, {block()}, {store_request(std::move(request))});
}

json job_state(const std::string& value, json more = json::object()) {
  json fields = {{"op", "state"}, {"key", "k"}, {"state", value}};
  fields.update(more);
  return store_reply(std::move(fields));
}

json final_progress(std::uint64_t received, std::uint64_t total) {
  // The progress message at the end of a download. With no known length, the bytes received are
  // also given as the total.
  return store_reply({{"op", "progress"}, {"key", "k"}, {"received", received}, {"total", total}, {"rate", 0}});
}

TEST(AppStoreBridge, FeedsADownloadToTheShellInBlocksThatDecodeBackWhole) {
  // One read far larger than a block, as the engine hands over what piled up.
  const std::uint64_t size = 5 * 1024 * 1024 + 3;
  const json answer = install_job({{"status", 200}, {"length", size}, {"pieces", {size}}},
                                  {{"url", "/files/Tool%20Setup.exe?v=2"}, {"size", size}, {"kind", "exe"}});
  EXPECT_EQ(answer["fetched"], json::array({{{"address", web_origin + "/files/Tool%20Setup.exe?v=2"},
                                             {"credentials", "include"}}}));
  EXPECT_EQ(answer["posted"], json::array({hello_reply, job_state("downloading"), final_progress(size, size),
                                           job_state("verifying"), job_state("installing"),
                                           job_state("installed", {{"path", ""}})}));
  const json& calls = answer["calls"];
  ASSERT_EQ(calls.size(), 13u) << "begin, eleven blocks, install";
  // The file name is the last part of the path, with `%20` decoded and the query dropped, while
  // the fetch above uses the address still escaped.
  EXPECT_EQ(calls[0], api_call("kovel_bodrin_begin", {{"filename", "Tool Setup.exe"}, {"total", size}}));
  std::vector<std::size_t> blocks;
  for (int i = 1; i <= 11; ++i) {
    ASSERT_EQ(calls[i]["command"], "kovel_bodrin_chunk");
    // Each block must decode by itself. 524288 bytes leave a remainder of 2 when divided by 3, so
    // a full block ends in padding; encoding it in pieces not divisible by 3 would put padding in
    // the middle and fail here.
    const auto bytes = base64::decode(calls[i]["args"]["data"].get<std::string>());
    ASSERT_TRUE(bytes) << "padding only at the end of a block";
    EXPECT_TRUE(std::all_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b == 1; }));
    blocks.push_back(bytes->size());
  }
  // Round brackets give ten elements of 524288 each. Braces would make a list of the two numbers.
  std::vector<std::size_t> expected(10, 512u << 10);
  expected.push_back(3);
  EXPECT_EQ(blocks, expected);
  EXPECT_EQ(calls[12], api_call("kovel_bodrin_install", {{"kind", "exe"}}));
}

// The next block goes out while the shell takes the one before, never more
// than two at once, and the body is not read on before every answer came.
TEST(AppStoreBridge, KeepsAtMostTwoBlocksInFlightAndReadsOnlyWhenAllAreAnswered) {
  const std::uint64_t size = 3 * 1024 * 1024;
  // The first read of 3 MiB makes six blocks and the second, of 100 bytes, one more. "later"
  // delays the shell's answers, so that blocks can overlap and the trace shows when each was
  // answered.
  const json answer = install_job({{"status", 200}, {"length", size}, {"pieces", {size, 100}}},
                                  {{"url", "/files/a.exe"}, {"size", size + 100}},
                                  {{"kovel_bodrin_chunk", {{"resolve", 0}, {"later", true}}}});
  int in_flight = 0;
  int most = 0;
  int blocks = 0;
  // Replays the trace with a counter that goes up with each block sent and down with each answer.
  // At a read it must be zero, or data could pile up faster than the shell takes it.
  for (const json& step : answer["trace"]) {
    if (step == "api kovel_bodrin_chunk") {
      ++blocks;
      most = std::max(most, ++in_flight);
    }
    if (step == "answered kovel_bodrin_chunk") --in_flight;
    if (step == "read") {
      EXPECT_EQ(in_flight, 0) << answer["trace"].dump();
    }
  }
  EXPECT_EQ(blocks, 7) << "six blocks of the first read, one of the rest";
  // Exactly two, not at most two: sending one block at a time would keep the limit as well but
  // lose the overlap.
  EXPECT_EQ(most, 2);
  EXPECT_EQ(answer["posted"].back(), job_state("installed", {{"path", ""}}));
}

TEST(AppStoreBridge, EndsEachJobWithTheStateAndReasonOfItsOutcome) {
  struct Case {
    std::string name;
    json response;
    json request;
    json answers;
    json posted;  // after hello and "downloading"
    json begin;   // the begin call's arguments; null: no begin
  };
  // Two pieces of 10 and 20 bytes that add up to the stated length, for cases where the download
  // itself is not in question.
  const json ok_30 = {{"status", 200}, {"length", 30}, {"pieces", {10, 20}}};
  const auto failed = [](const std::string& reason) { return job_state("failed", {{"reason", reason}}); };
  const json installed = job_state("installed", {{"path", ""}});
  // The total comes from the response's length, then from the request's size, and is null with
  // neither. A size that differs by 1000 bytes still installs, one that differs by 5000 does not.
  // An address that ends in a slash has no file name, so the key supplies it: `k.exe`. A malformed
  // escape is kept as written. The refused block has another in flight beside it, and both
  // rejections must be handled for the run to end without errors.
  const Case cases[] = {
      {"not found", {{"status", 404}}, {{"url", "/files/a.exe"}}, {}, {failed("download 404")}, nullptr},
      {"no length or size",
       {{"status", 200}, {"pieces", {10, 20}}},
       {{"url", "/files/a.exe"}},
       {},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), installed},
       {{"filename", "a.exe"}, {"total", nullptr}}},
      {"the size of the request when no length",
       {{"status", 200}, {"pieces", {3000}}},
       {{"url", "/files/a.exe"}, {"size", 4000}},
       {},
       {final_progress(3000, 4000), job_state("verifying"), job_state("installing"), installed},
       {{"filename", "a.exe"}, {"total", 4000}}},
      {"catalogue 5000 bytes smaller",
       {{"status", 200}, {"length", 10000}, {"pieces", {10000}}},
       {{"url", "/files/a.exe"}, {"size", 5000}},
       {},
       {final_progress(10000, 10000), job_state("verifying"), failed("size differs from the catalogue")},
       {{"filename", "a.exe"}, {"total", 10000}}},
      {"installer exit 1",
       ok_30,
       {{"url", "/files/a.exe"}},
       {{"kovel_bodrin_install", {{"resolve", {{"exit", 1}}}}}},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), failed("installer exit 1")},
       {{"filename", "a.exe"}, {"total", 30}}},
      {"no install answer",
       ok_30,
       {{"url", "/files/a.exe"}},
       {{"kovel_bodrin_install", {{"resolve", nullptr}}}},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), failed("installer exit ?")},
       {{"filename", "a.exe"}, {"total", 30}}},
      {"install refused",
       ok_30,
       {{"url", "/files/a.exe"}},
       {{"kovel_bodrin_install", {{"reject", "incomplete download"}}}},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), failed("incomplete download")},
       {{"filename", "a.exe"}, {"total", 30}}},
      {"a block refused while the next is in flight",
       {{"status", 200}, {"length", 3u << 20}, {"pieces", {3u << 20}}},
       {{"url", "/files/a.exe"}},
       {{"kovel_bodrin_chunk", {{"reject", "disk full"}}}},
       {failed("disk full")},
       {{"filename", "a.exe"}, {"total", 3u << 20}}},
      {"begin refused",
       ok_30,
       {{"url", "/files/"}},
       {{"kovel_bodrin_begin", {{"reject", "unsupported installer kind"}}}},
       {failed("unsupported installer kind")},
       {{"filename", "k.exe"}, {"total", 30}}},
      {"malformed escape",
       ok_30,
       {{"url", "/files/a%ZZ.exe"}},
       {},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), installed},
       {{"filename", "a%ZZ.exe"}, {"total", 30}}},
  };
  for (const Case& c : cases) {
    const json answer = install_job(c.response, c.request, c.answers);
    json posted = {hello_reply, job_state("downloading")};
    for (const json& reply : c.posted) posted.push_back(reply);
    EXPECT_EQ(answer["posted"], posted) << c.name;
    const json& calls = answer["calls"];
    // The 404 case has no begin call: the response's status is checked before the shell is asked
    // to open a file.
    if (!c.begin.is_null()) {
      ASSERT_FALSE(calls.empty()) << c.name;
      EXPECT_EQ(calls.front(), api_call("kovel_bodrin_begin", c.begin)) << c.name;
    }
    // A job that fails empties the slot, but for an installer's exit code:
    // the install command has emptied it then.
    const json& last = c.posted.back()["message"];
    // The order of the two conditions matters: a job that ended as installed has no "reason", and
    // reading a missing key of a constant JSON object is undefined.
    const bool empties = last["state"] == "failed" && !last["reason"].get<std::string>().starts_with("installer exit");
    EXPECT_EQ(calls.back() == api_call("kovel_bodrin_cancel"), empties) << c.name;
  }
}

TEST(AppStoreBridge, RefusesASecondInstallWhileAJobRuns) {
  json page = store_page_setup({{"kovel_bodrin_begin", {{"resolve", "x"}}}, {"kovel_bodrin_chunk", {{"resolve", 0}}},
                                {"kovel_bodrin_install", {{"resolve", {{"exit", 0}}}}}});
  page["fetch"] = {{"status", 200}, {"length", 3}, {"pieces", {3}}};
  const json first = store_request({{"op", "install"}, {"key", "k"}, {"url", "/files/a.exe"}});
  const json second = store_request({{"op", "install"}, {"key", "k2"}, {"url", "/files/b.exe"}});
  // Both requests arrive in a single step, so the second meets the first while it is still
  // running.
  const json answer = run_page(page, {block()}, {{{"messages", {first["message"], second["message"]}}}});
  const json& posted = answer["posted"];
  ASSERT_GE(posted.size(), 3u);
  EXPECT_EQ(posted[1], job_state("downloading"));
  EXPECT_EQ(posted[2], store_reply({{"op", "state"}, {"key", "k2"}, {"state", "failed"},
                                    {"reason", "another install is in progress"}}));
  // The refusal belongs to the second key alone; the first job goes on to its end, and the single
  // fetch shows that the second never started to download.
  EXPECT_EQ(posted.back(), job_state("installed", {{"path", ""}}));
  EXPECT_EQ(answer["fetched"].size(), 1u);
}

}  // namespace
}  // namespace kovel::page_scripts
