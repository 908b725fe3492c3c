// The desktop bridge: the speech messages of the platform's pages.
#include "page_scripts/page_scripts.h"

#include "page_scripts/page_script_run.h"

namespace kovel::page_scripts {
namespace {

// Feeds window messages to the page-script block and checks which speech commands it calls and
// which replies it posts. The page built by speech_page has an API that records calls and answers
// the availability probe, the `tts_available` command. A ping or a speak starts that probe once,
// and its answer decides whether later messages do anything. For this reason most tests send a
// ping first and expect `tts_available` at the head of the calls. Expected calls are compared as a
// full ordered list, so an extra call fails as surely as a missing one.
const json stop = {{"type", "kovel.tts.stop"}};
const json pong = {{"type", "kovel.tts.pong"}};

// The page gets a canned answer for the probe alone. Passing false makes the probe succeed with
// the answer that there is no speech, which differs from a probe that rejects.
json speech_page(bool available = true) {
  return {{"href", panel_page}, {"api", true}, {"answers", {{"tts_available", {{"resolve", available}}}}}};
}

// The defaults are what the bridge must fill in when a message has no usable language or rate, so
// a case with a bad value is expected as plain spoken(text).
json spoken(const std::string& text, const std::string& lang = "fa-IR", json rate = 1.0) {
  return api_call("tts_speak", {{"text", text}, {"lang", lang}, {"rate", std::move(rate)}});
}

// The limit of 400 counts UTF-16 units. An emoji takes two, so 300 of them are cut to 200, and
// none is split. Rates 0, -1, 2.5 and a string fall back to 1, while 0.5 and 2 pass unchanged.
TEST(DesktopBridge, SpeaksTheCutAndTrimmedTextWithItsLanguageAndAnAcceptedRate) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  std::string emoji_300;
  std::string emoji_200;
  for (int i = 0; i < 300; ++i) emoji_300 += emoji;
  for (int i = 0; i < 200; ++i) emoji_200 += emoji;
  struct Case {
    json data;
    json expected;  // null: nothing spoken
  };
  const json speak_type = "kovel.tts.speak";
  // In the padded case the cut keeps two spaces and 398 letters, and trimming leaves the 398.
  // Trimming first would have let two of the trailing letters through.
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
  for (const Case& c : cases) {
    steps.push_back(speech(c.data));
    // A case that speaks nothing adds no expected call, so a stray speak shows up as a mismatch in
    // the list.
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
  // The refused hosts are near misses. The platform domain followed by another suffix defeats a
  // prefix test, and "evil" joined to it without a dot defeats a bare suffix test. Subdomains,
  // ports and plain http on the local machine are accepted.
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
    // The origin is part of the spoken text, so a mismatch names the case that caused it.
    steps.push_back(speech(speak("from " + c.origin), c.origin));
    if (c.trusted) expected.push_back(spoken("from " + c.origin));
  }
  const json answer = run_page(speech_page(), {block()}, steps);
  EXPECT_EQ(answer["calls"], expected);
}

TEST(DesktopBridge, IgnoresMessagesThatAreNotItsOwn) {
  // Speech is available here, yet not even the probe may run. The bridge's own pong is among the
  // messages, so a pong coming back cannot start another exchange.
  const json answer =
      run_page(speech_page(), {block()},
               {speech(nullptr), speech("kovel.tts.ping"), speech({{"type", 5}}), speech({{"type", "other.tts.ping"}}),
                speech({{"type", "kovel.tts.unknown"}}), speech(pong)});
  EXPECT_EQ(answer["calls"], json::array());
  EXPECT_EQ(answer["posted"], json::array());
}

TEST(DesktopBridge, PongsToTheAskingWindowOnlyWhenSpeechExists) {
  // Four pings share one probe. A ping without a source window is answered on the page's own
  // window, and one whose source is gone gets no reply, which leaves three posts. The reply is
  // addressed to the origin that asked, not to the page's.
  const json answer = run_page(speech_page(), {block()},
                               {speech(ping), speech(ping, web_origin, "none"), speech(ping, "http://localhost:5173"),
                                speech(ping, web_origin, "gone")});
  EXPECT_EQ(answer["calls"], json({api_call("tts_available")}));
  EXPECT_EQ(answer["posted"], json({{{"to", "other"}, {"message", pong}, {"targetOrigin", web_origin}},
                                    {{"to", "self"}, {"message", pong}, {"targetOrigin", web_origin}},
                                    {{"to", "other"}, {"message", pong}, {"targetOrigin", "http://localhost:5173"}}}));

  // An opaque page trusts messages of its own "null" origin, and answers to any.
  json opaque = speech_page();
  // An opaque origin serialises as "null", which postMessage does not take as a target, so the
  // reply has to go out with "*".
  opaque["href"] = "about:blank";
  const json from_opaque = run_page(opaque, {block()}, {speech(ping, "null")});
  EXPECT_EQ(from_opaque["posted"], json({{{"to", "other"}, {"message", pong}, {"targetOrigin", "*"}}}));
}

TEST(DesktopBridge, StaysSilentWhenSpeechIsMissingOrUnknown) {
  struct Case {
    std::string name;
    json page;
    json calls;
  };
  // A rejected probe must count as no speech and must not surface as an unhandled rejection, which
  // run_page would report as a failure.
  json rejecting = speech_page();
  rejecting["answers"]["tts_available"] = {{"reject", "no speech here"}};
  const Case cases[] = {
      {"answers false", speech_page(false), {api_call("tts_available")}},
      {"rejects", rejecting, {api_call("tts_available")}},
      {"no page API", {{"href", panel_page}}, json::array()},
  };
  for (const Case& c : cases) {
    // Two pings give at most one probe, so a negative answer is remembered just like a positive
    // one. The speak and stop that follow must then call nothing.
    const json answer = run_page(c.page, {block()}, {speech(ping), speech(ping), speech(speak("hello")), speech(stop)});
    EXPECT_EQ(answer["calls"], c.calls) << c.name;
    EXPECT_EQ(answer["posted"], json::array()) << c.name;
  }
}

TEST(DesktopBridge, StopsOnlyOnceSpeechIsKnownToExist) {
  // The first stop neither calls `tts_stop` nor starts a probe, so two stops give one call.
  const json answer = run_page(speech_page(), {block()}, {speech(stop), speech(ping), speech(stop)});
  EXPECT_EQ(answer["calls"], json({api_call("tts_available"), api_call("tts_stop")}));
}

TEST(DesktopBridge, DropsASpeakThatArrivesWhileTheFirstProbeWaits) {
  // A `messages` step delivers both speaks together, so the second arrives before the probe has
  // answered. It is dropped and not queued: speaking it later would put stale text between "first"
  // and "third".
  const json answer = run_page(speech_page(), {block()},
                               {{{"messages", {speech(speak("first"))["message"], speech(speak("second"))["message"]}}},
                                speech(speak("third"))});
  EXPECT_EQ(answer["calls"], json({api_call("tts_available"), spoken("first"), spoken("third")}));
}

TEST(DesktopBridge, LooksForThePageApiAtEveryCall) {
  // The install step swaps in another API object after the probe. The speak must go to the new
  // object, so a reference kept from the first call would fail, while the probe's answer still
  // holds and is not asked for again.
  const json answer = run_page(speech_page(), {block()},
                               {speech(ping), {{"install", "api"}, {"label", "later api"}}, speech(speak("hi"))});
  json later = spoken("hi");
  later["via"] = "later api";
  EXPECT_EQ(answer["calls"], json({api_call("tts_available"), later}));
}

TEST(DesktopBridge, InstallsOnceWhenTheBlockRunsTwice) {
  // A second set of listeners would double both the spoken text and the pong, so single entries in
  // `calls` and `posted` prove that one set exists.
  const json answer = run_page(speech_page(), {block(), block()}, {speech(ping), speech(speak("once"))},
                               {"__KOVEL_DESKTOP_BRIDGE_INSTALLED__", "__KOVEL_DESKTOP__"});
  EXPECT_EQ(answer["calls"], json({api_call("tts_available"), spoken("once")}));
  EXPECT_EQ(answer["posted"].size(), 1u);
  EXPECT_EQ(answer["globals"], json({{"__KOVEL_DESKTOP_BRIDGE_INSTALLED__", true}, {"__KOVEL_DESKTOP__", true}}));
}

}  // namespace
}  // namespace kovel::page_scripts
