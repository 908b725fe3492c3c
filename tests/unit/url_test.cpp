// The URL parser: a differential run of tests/data/url_corpus.json against
// Node's URL, and tables for what Node cannot check (ill-formed UTF-8, error
// texts, inputs large enough to hurt).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "util/url.h"

namespace kovel::url {
namespace {

using nlohmann::json;

// A known difference says why this parser answers otherwise than Node. With
// `href`, ours is pinned to it (the standard's answer where Node strays);
// without, the difference is libidn2's and ours must be the refusal.
struct Case {
  std::string input;
  std::optional<std::string> base = {};
  std::string known_difference = {};
  std::optional<std::string> href = {};
};

// Reads the corpus as an array of groups, each with an optional base shared by its cases. A case
// is either a plain string or an object, and an object must carry both input and known_difference:
// nothing here checks for those two keys, only for href.
std::vector<Case> load_corpus() {
  std::ifstream in(std::string(KOVEL_SOURCE_DIR) + "/tests/data/url_corpus.json");
  // json::parse throws on a stream that failed to open, so a missing corpus fails the test instead
  // of yielding an empty list.
  const json groups = json::parse(in);
  std::vector<Case> cases;
  for (const json& group : groups) {
    // Declared inside the loop so that a group without a base starts from none and does not
    // inherit the previous group's.
    std::optional<std::string> base;
    if (group.contains("base")) base = group["base"].get<std::string>();
    for (const json& entry : group["cases"]) {
      if (entry.is_string()) {
        cases.push_back({.input = entry.get<std::string>(), .base = base});
        continue;
      }
      Case known{.input = entry["input"].get<std::string>(),
                 .base = base,
                 .known_difference = entry["known_difference"].get<std::string>()};
      if (entry.contains("href")) known.href = entry["href"].get<std::string>();
      cases.push_back(std::move(known));
    }
  }
  return cases;
}

// Inputs too long to write down: deep "../", long hosts, long runs of
// characters that make the parser back up or percent-encode.
std::vector<Case> generated_cases() {
  auto repeat = [](std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  // No expected results stand beside these, since Node supplies them in the differential test. Not
  // all are long: five times "1." and a final "1" make 1.1.1.1.1.1, six parts where an IPv4
  // address has at most four.
  return {
      {.input = "https://web.kovel.ir/" + repeat("../", 20000) + "x"},
      {.input = repeat("../", 20000), .base = "https://web.kovel.ir/a/b/c"},
      {.input = "https://web.kovel.ir/" + repeat("a/", 30000)},
      {.input = "https://" + repeat("a", 100000) + "/"},
      {.input = "https://" + repeat("a.", 30000) + "kovel.ir/"},
      {.input = "https://" + repeat("@", 50000) + "x/"},
      {.input = "https://" + repeat("u:", 30000) + "@x/"},
      {.input = "https://x/?" + repeat("%", 100000)},
      {.input = "https://x/#" + repeat("\xC3\xBC", 40000)},
      {.input = "https://[" + repeat("1:", 30000) + "]/"},
      {.input = "https://x:" + repeat("0", 50000) + "443/"},
      {.input = "x:" + repeat(" ", 50000) + "#"},
      {.input = repeat("\\", 50000), .base = "https://web.kovel.ir/"},
      {.input = "https://" + repeat("1.", 5) + "1/"},
      {.input = "file:///" + repeat("C:/../", 10000)},
  };
}

// The differential loop looks up ours under each field name in Node's answer, so these keys have
// to match the ones url_oracle.mjs sends.
json components_of(const Url& url) {
  return {{"ok", true},
          {"href", url.href()},
          {"origin", url.origin()},
          {"protocol", url.protocol()},
          {"username", url.username()},
          {"password", url.password()},
          {"host", url.host()},
          {"hostname", url.hostname()},
          {"port", url.port()},
          {"pathname", url.pathname()},
          {"search", url.search()},
          {"hash", url.hash()}};
}

// Gives one of three shapes: ok with all components, ok false for a refused input, or ok false
// with bad_base when the base itself did not parse. The last is kept apart so that a mistake in a
// case's base is not taken for a refusal of its input.
json parse_case(const Case& c) {
  if (!c.base) {
    auto url = parse(c.input);
    return url ? components_of(*url) : json{{"ok", false}};
  }
  auto base = parse(*c.base);
  if (!base) return json{{"ok", false}, {"bad_base", true}};
  auto url = parse(c.input, &*base);
  return url ? components_of(*url) : json{{"ok", false}};
}

std::string describe(const Case& c) {
  // The replace handler is needed because dump throws on ill-formed UTF-8 by default, and some
  // inputs may hold it.
  std::string text = json(c.input).dump(-1, ' ', false, json::error_handler_t::replace);
  // Generated inputs run to 100000 characters and more, so a failure message shows only the first
  // 200 bytes.
  if (text.size() > 200) text = text.substr(0, 200) + "...";
  if (c.base) text += " against " + *c.base;
  return text;
}

TEST(UrlDifferential, MatchesNodeOnTheCorpus) {
  std::vector<Case> cases = load_corpus();
  // Guards against a corpus that was cut short or misread, which would otherwise pass by comparing
  // next to nothing.
  ASSERT_GT(cases.size(), 500u);
  for (Case& c : generated_cases()) cases.push_back(std::move(c));

  // All cases go to Node in one request, and answers are matched to cases by index alone. That is
  // why the order is kept and the two sizes must agree before the loop starts.
  json request = json::array();
  for (const Case& c : cases) {
    json entry = {{"input", c.input}};
    if (c.base) entry["base"] = *c.base;
    request.push_back(entry);
  }
  auto answers = testing::run_node_oracle("url_oracle.mjs", request);
  ASSERT_TRUE(answers.ok()) << answers.error();
  ASSERT_EQ(answers->size(), cases.size());

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const json& node = (*answers)[i];
    const json ours = parse_case(c);
    ASSERT_FALSE(ours.contains("bad_base")) << describe(c);
    if (!c.known_difference.empty()) {
      // With href, ours must equal it and Node's must differ; a refusal has no href and counts as
      // the empty string. Without href, Node must accept and ours refuse. Either way the entry
      // fails as soon as the two parsers agree, so a stale difference cannot linger in the corpus.
      const bool as_known = c.href ? ours.value("href", "") == *c.href && node.value("href", "") != *c.href
                                   : node["ok"].get<bool>() && !ours["ok"].get<bool>();
      EXPECT_TRUE(as_known) << describe(c) << " is a known difference (" << c.known_difference
                            << ") but now reads: node " << node.dump() << ", ours " << ours.dump();
      continue;
    }
    EXPECT_EQ(ours["ok"], node["ok"]) << describe(c) << ": node " << node.dump() << ", ours " << ours.dump();
    // A mismatch has been reported just above, and a refusal on both sides has no components, so
    // there are no fields to compare.
    if (ours["ok"] != node["ok"] || !ours["ok"].get<bool>()) continue;
    for (const auto& [field, value] : node.items()) {
      EXPECT_EQ(ours[field], value) << describe(c) << ": " << field;
    }
  }
}

TEST(UrlParse, ReparsingTheHrefGivesTheSameUrl) {
  for (const Case& c : load_corpus()) {
    const json first = parse_case(c);
    if (!first["ok"].get<bool>()) continue;
    // Parsed without a base even when the case had one, because an href is absolute. All
    // components are compared, not just the href.
    auto again = parse(first["href"].get<std::string>());
    ASSERT_TRUE(again.ok()) << describe(c) << " gave " << first["href"];
    EXPECT_EQ(components_of(*again), first) << describe(c);
  }
}

// Node sees strings, not bytes, so ill-formed UTF-8 is checked here: each
// maximal ill-formed subpart reads as one U+FFFD.
TEST(UrlParse, IllFormedUtf8ReadsAsReplacementCharacters) {
  const std::string fffd = "%EF%BF%BD";
  // A truncated but well-started sequence is one subpart, so E2 82 gives one replacement. F0 80
  // can start no character, so each byte of F0 80 80 80 stands alone and gives four. The case with
  // a NUL passes its length, 13, because a plain C string would end at the NUL.
  const struct {
    std::string input;
    std::string href;
  } cases[] = {
      {"https://x/a\xFFz", "https://x/a" + fffd + "z"},
      {"https://x/\xE2\x82", "https://x/" + fffd},
      {"https://x/\xE2\x82z", "https://x/" + fffd + "z"},
      {"https://x/\xF0\x80\x80\x80", "https://x/" + fffd + fffd + fffd + fffd},
      {"https://x/\xED\xA0\x80", "https://x/" + fffd + fffd + fffd},
      {"https://x/\xC0\xAF", "https://x/" + fffd + fffd},
      {"https://x/\xF4\x90\x80\x80", "https://x/" + fffd + fffd + fffd + fffd},
      {"https://x/\xE0\xA0", "https://x/" + fffd},
      {"https://x/?\x80#\x80", "https://x/?" + fffd + "#" + fffd},
      {"sc://\xFF/", "sc://" + fffd + "/"},
      {"https://x/\xC3\xBC\x80\xC3\xBC", "https://x/%C3%BC" + fffd + "%C3%BC"},
      {"https://x/\xE2\x82 ", "https://x/" + fffd},
      {std::string("https://x/a\0b", 13), "https://x/a%00b"},
  };
  for (const auto& c : cases) {
    auto url = parse(c.input);
    ASSERT_TRUE(url.ok()) << c.href;
    EXPECT_EQ(url->href(), c.href);
  }
  EXPECT_FALSE(parse("https://\xFF/").ok()) << "U+FFFD is not a domain code point";
  // The escape is decoded before the host is checked, so %FF fares no better than the raw byte.
  EXPECT_FALSE(parse("https://%FF/").ok());
  EXPECT_FALSE(parse("\xFFhttps://x/").ok()) << "the scheme is lost, leaving a relative reference";
}

TEST(UrlParse, FailuresSayWhatWentWrong) {
  auto base = parse("sc:opaque");
  ASSERT_TRUE(base.ok());
  // Several inputs sit just past a limit: 65536 is one more than the largest port, 0x100000000 one
  // more than 32 bits hold, and 1.2.3.4.5 has one part too many. A space in the host reads
  // "invalid domain" under https but "invalid host" under sc, whose hosts are not treated as
  // domains.
  const struct {
    const char* input;
    const Url* base;
    const char* text;
  } cases[] = {
      {"/app", nullptr, "relative URL without a base"},
      {"", nullptr, "relative URL without a base"},
      {"x", &*base, "relative URL against an opaque base"},
      {"https://web.kovel.ir:65536/", nullptr, "invalid port"},
      {"https://web.kovel.ir:80a/", nullptr, "invalid port"},
      {"https://user@/", nullptr, "missing host"},
      {"https:///", nullptr, "missing host"},
      {"https://:443/", nullptr, "missing host"},
      {"https://1.2.3.4.5/", nullptr, "invalid IPv4 address"},
      {"https://0x100000000/", nullptr, "invalid IPv4 address"},
      {"https://[1::2::3]/", nullptr, "invalid IPv6 address"},
      {"https://[::1/", nullptr, "invalid IPv6 address"},
      {"https://xn--abc/", nullptr, "invalid domain"},
      {"https://a%00b/", nullptr, "invalid domain"},
      {"https://a b/", nullptr, "invalid domain"},
      {"sc://a b/", nullptr, "invalid host"},
  };
  for (const auto& c : cases) {
    auto url = parse(c.input, c.base);
    ASSERT_FALSE(url.ok()) << c.input;
    EXPECT_EQ(url.error(), c.text) << c.input;
  }
}

TEST(UrlParse, HostAccessorsTellNoHostFromAnEmptyHost) {
  auto opaque = parse("mailto:user@web.kovel.ir");
  auto empty = parse("file:///x");
  auto named = parse("https://web.kovel.ir:8443/");
  ASSERT_TRUE(opaque.ok() && empty.ok() && named.ok());
  EXPECT_FALSE(opaque->has_host());
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_TRUE(empty->has_host());
  EXPECT_EQ(empty->hostname(), "");
  EXPECT_EQ(named->port_number(), 8443);
  EXPECT_TRUE(named->is_special());
  EXPECT_FALSE(opaque->is_special());
  // 443 is the default for https and is dropped, so it reads as no port, unlike 8443 above.
  EXPECT_EQ(parse("https://web.kovel.ir:443/")->port_number(), std::nullopt);
}

// Random strings over the characters the state machine branches on: no input
// may crash it, and every URL it makes must read back as itself.
TEST(UrlParse, SurvivesRandomInputAndReadsBackItsOwnHref) {
  // Characters are drawn byte by byte, so the multi-byte ones are usually torn apart and
  // ill-formed UTF-8 comes up often.
  const std::string alphabet = ":/\\?#@[]%.2e0x1fAa \t\n|^~\xC3\xBC\xFF\xE3\x80\x82-";
  const std::vector<std::string> prefixes = {"", "https://", "http://a", "file:", "sc:", "sc://", "x:/"};
  auto base = parse("https://web.kovel.ir/app/media-video?x#y");
  ASSERT_TRUE(base.ok());
  // The seed is fixed and mt19937 yields the same sequence everywhere, so a failing round can be
  // repeated.
  std::mt19937 random(20261231);
  for (int round = 0; round < 20000; ++round) {
    std::string input = prefixes[random() % prefixes.size()];
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) input += alphabet[random() % alphabet.size()];
    // Odd rounds resolve against the base and even rounds have none, so both paths get half of the
    // inputs.
    auto url = parse(input, round % 2 ? &*base : nullptr);
    if (!url) continue;
    auto again = parse(url->href());
    ASSERT_TRUE(again.ok()) << json(input).dump(-1, ' ', false, json::error_handler_t::replace);
    EXPECT_EQ(again->href(), url->href()) << json(input).dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

}  // namespace
}  // namespace kovel::url
