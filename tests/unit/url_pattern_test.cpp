// URL patterns: the capability's origin patterns against hostile addresses,
// compared with urlpattern-polyfill, and tables for the subset's refusals
// and the matcher.
#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "util/url_pattern.h"

namespace kovel::url {
namespace {

using nlohmann::json;

// The capability's rule: components the text leaves open are opened, and a
// named host without a port means the default port.
PatternInit remote_pattern_init(std::string_view text) {
  PatternInit init = parse_constructor_string(text).value();
  auto open = [](std::optional<std::string>& component, bool slash_too) {
    if (!component || component->empty() || (slash_too && *component == "/")) component = "*";
  };
  open(init.pathname, true);
  open(init.search, false);
  open(init.hash, false);
  if (init.hostname && !init.port) init.port = "";
  init.username = "*";
  init.password = "*";
  return init;
}

json to_json(const PatternInit& init) {
  json out = json::object();
  const std::pair<const char*, const std::optional<std::string>*> components[] = {
      {"protocol", &init.protocol}, {"username", &init.username}, {"password", &init.password},
      {"hostname", &init.hostname}, {"port", &init.port},         {"pathname", &init.pathname},
      {"search", &init.search},     {"hash", &init.hash}};
  for (const auto& [name, value] : components) {
    if (*value) out[name] = **value;
  }
  return out;
}

const std::vector<std::string> pattern_texts = {
    "https://web.kovel.ir",       "https://pemi.kovel.ir",           "https://*.kovel.ir",
    "https://web.kovel.ir/app/*", "https://web.kovel.ir/app/:panel", "https://WEB.Kovel.IR",
    "https://:sub.kovel.ir",      "https://*.m\u00fcnchen.de",
};

const std::vector<std::string> addresses = {
    "https://web.kovel.ir",
    "https://web.kovel.ir/",
    "https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20#x",
    "https://WEB.KOVEL.IR/",
    "https://web.kovel.ir./",
    "https://web.kovel.ir:443/",
    "https://web.kovel.ir:8443/",
    "https://web.kovel.ir:0443/",
    "http://web.kovel.ir/",
    "wss://web.kovel.ir/",
    "HTTPS://web.kovel.ir/",
    "https://user:pw@web.kovel.ir/",
    "https://web.kovel.ir@evil.example/",
    "https://evil.example@web.kovel.ir/",
    "https://evilweb.kovel.ir/",
    "https://web.kovel.ir.evil.example/",
    "https://kovel.ir.evil.example/",
    "https://kovel.ir/",
    "https://kovel.ir./",
    "https://.kovel.ir/",
    "https://a.b.c.d.kovel.ir/",
    "https://pemi.kovel.ir/",
    "https://x.pemi.kovel.ir/",
    "https://evilkovel.ir/",
    "https://kovel.irr/",
    "https://kovel.ir%2eevil.example/",
    "https://web%2ekovel.ir/",
    "https://w\u0435b.kovel.ir/",
    "https://web.kovel.\u0456r/",
    "https://xn--web-kovel.ir/",
    "https://\uff57\uff45\uff42\uff0e\uff4b\uff4f\uff56\uff45\uff4c\uff0e\uff49\uff52/",
    "https://web\u3002kovel\u3002ir/",
    "https://web.kovel.ir\\@evil.example",
    "https://evil.example\\.kovel.ir/",
    "https://evil.example/.kovel.ir",
    "https://evil.example?.kovel.ir",
    "https://evil.example#.kovel.ir",
    "https://evil.example:.kovel.ir/",
    "https://web.kovel.ir:65536/",
    "//web.kovel.ir/",
    "web.kovel.ir",
    "https:web.kovel.ir",
    "https:/web.kovel.ir",
    "https:\\\\web.kovel.ir",
    " https://web.kovel.ir/ ",
    "https://web.kovel.ir\t/",
    "https://127.0.0.1/",
    "https://[::1]/",
    "javascript:alert(1)//https://web.kovel.ir",
    "data:text/html,https://web.kovel.ir",
    "blob:https://web.kovel.ir/uuid",
    "file://web.kovel.ir/x",
    "https://web.kovel.ir/app",
    "https://web.kovel.ir/app/",
    "https://web.kovel.ir/app/panel",
    "https://web.kovel.ir/app/panel/x",
    "https://web.kovel.ir/app/%2e%2e/x",
    "https://web.kovel.ir/app/..%2fx",
    "https://web.kovel.ir/APP/x",
    "https://web.kovel.ir/app\\x",
    "https://web.kovel.ir//app/x",
    "https://web.kovel.ir/app/x?y#z",
    "https://web.kovel.ir/appx",
    "https://sub.web.kovel.ir/",
    "https://web.kovel.ir.kovel.ir/",
    "https://xn--80ak6aa92e.kovel.ir/",
    "https://\u0430pple.kovel.ir/",
    "https://a.kovel.ir:443/",
    "https://a.kovel.ir:80/",
    "https://a-b_c.kovel.ir/",
    "https://*.kovel.ir/",
    "https://%2a.kovel.ir/",
    "https://m\u00fcnchen.de/",
    "https://a.m\u00fcnchen.de/",
    "https://a.xn--mnchen-3ya.de/",
    "https://a.MÜNCHEN.DE/",
    "https://a.munchen.de/",
};

TEST(UrlPatternDifferential, CapabilityPatternsMatchLikeThePolyfill) {
  std::vector<UrlPattern> patterns;
  json request = {{"tests", json::array()}, {"texts", json::array()}};
  for (const std::string& text : pattern_texts) {
    const PatternInit init = remote_pattern_init(text);
    auto compiled = UrlPattern::compile(init);
    ASSERT_TRUE(compiled.ok()) << text << ": " << compiled.error();
    patterns.push_back(std::move(*compiled));
    for (const std::string& address : addresses) {
      request["tests"].push_back({{"init", to_json(init)}, {"url", address}});
    }
  }
  auto answer = testing::run_node_oracle("url_pattern_oracle.mjs", request);
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_EQ((*answer)["tests"].size(), patterns.size() * addresses.size());

  std::size_t matched = 0;
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    for (std::size_t a = 0; a < addresses.size(); ++a) {
      const json& reference = (*answer)["tests"][p * addresses.size() + a];
      ASSERT_TRUE(reference.contains("matches")) << pattern_texts[p] << ": " << reference.dump();
      const bool ours = patterns[p].test(std::string_view(addresses[a]));
      EXPECT_EQ(ours, reference["matches"].get<bool>()) << pattern_texts[p] << " against " << addresses[a];
      matched += ours;
    }
  }
  EXPECT_GT(matched, 20u) << "the table should hold addresses that match";
}

TEST(UrlPatternDifferential, ConstructorStringsSplitLikeThePolyfill) {
  const std::vector<std::string> texts = {
      "https://web.kovel.ir",
      "https://pemi.kovel.ir",
      "https://*.kovel.ir",
      "https://web.kovel.ir/app/*",
      "https://web.kovel.ir/app/:panel",
      "https://web.kovel.ir:8443/x?y#z",
      "https://user:pw@web.kovel.ir/",
      "https://user@web.kovel.ir",
      "http://127.0.0.1:8080/",
      "https://web.kovel.ir?q",
      "https://web.kovel.ir#h",
      "*://web.kovel.ir",
      "https://*.kovel.ir:*",
      "mailto:*",
      "https://web.kovel.ir/a\\?b",
      "https:/web.kovel.ir",
      "https:web.kovel.ir",
      "https://*.kovel.ir/*?*#*",
      "wss://:sub.kovel.ir/socket",
  };
  auto answer = testing::run_node_oracle("url_pattern_oracle.mjs", {{"tests", json::array()}, {"texts", texts}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const json& reference = (*answer)["texts"][i];
    auto init = parse_constructor_string(texts[i]);
    ASSERT_TRUE(init.ok()) << texts[i] << ": " << init.error();
    if (reference.contains("error")) {
      // The polyfill wants a base URL exactly when the text names no protocol.
      EXPECT_NE(reference["error"].get<std::string>().find("base URL"), std::string::npos) << reference.dump();
      EXPECT_FALSE(init->protocol) << texts[i] << " read as protocol " << *init->protocol;
      continue;
    }
    json ours = to_json(*init);
    for (const auto& [component, value] : reference.items()) {
      EXPECT_EQ(ours.value(component, "*"), value.get<std::string>()) << texts[i] << ": " << component;
    }
  }
}

TEST(UrlPattern, RefusesWhatTheSubsetLeavesOut) {
  const struct {
    PatternInit init;
    const char* why;
  } cases[] = {
      {{.pathname = "/(\\d+)"}, "regular expressions"},
      {{.pathname = "/app{/x}?"}, "groups"},
      {{.pathname = "/:panel?"}, "modifiers"},
      {{.pathname = "/:panel+"}, "modifiers"},
      {{.pathname = "/:panel*"}, "modifiers"},
      {{.pathname = "/**"}, "modifiers"},
      {{.pathname = "/a?"}, "unexpected"},
      {{.pathname = "/:a/:a"}, "twice"},
      {{.pathname = "/a\\"}, "ends in"},
      {{.pathname = "/a:"}, "names no group"},
      {{.protocol = "ht tps"}, "protocol"},
      {{.protocol = "1http"}, "protocol"},
      {{.hostname = "web.kovel.ir/x"}, "hostname"},
      {{.hostname = "a b"}, "hostname"},
      {{.hostname = "xn--abc.kovel.ir"}, "hostname"},
      {{.port = "80a"}, "port"},
      {{.port = "65536"}, "port"},
  };
  for (const auto& c : cases) {
    auto pattern = UrlPattern::compile(c.init);
    ASSERT_FALSE(pattern.ok()) << c.why;
    EXPECT_NE(pattern.error().find(c.why), std::string::npos) << pattern.error();
  }
  EXPECT_FALSE(parse_constructor_string("https://(a|b).kovel.ir").ok());
  EXPECT_FALSE(parse_constructor_string("https://{web.}?kovel.ir").ok());
}

TEST(UrlPattern, CanonicalisesLiteralsLikeTheAddressesTheyMeet) {
  const struct {
    PatternInit init;
    const char* address;
    bool matches;
  } cases[] = {
      {{.protocol = "HTTPS", .hostname = "Web.Kovel.IR"}, "https://web.kovel.ir/x", true},
      {{.protocol = "https", .hostname = "web.kovel.ir", .port = "443"}, "https://web.kovel.ir:443/", true},
      {{.protocol = "https", .hostname = "web.kovel.ir", .port = "443"}, "https://web.kovel.ir:8443/", false},
      {{.protocol = "https", .hostname = "web.kovel.ir", .port = "08443"}, "https://web.kovel.ir:8443/", true},
      {{.protocol = "https", .pathname = "/a b/\u00fc"}, "https://x/a%20b/%C3%BC", true},
      {{.protocol = "https", .pathname = "/a/../b"}, "https://x/b", true},
      {{.protocol = "https", .pathname = "\\\\app\\\\*"}, "https://x/app/y", true},
      {{.protocol = "sc", .pathname = "a b"}, "sc:a b", true},
      {{.protocol = "https", .search = "q='x'"}, "https://x/?q='x'", true},
      {{.protocol = "https", .hash = "a b"}, "https://x/#a%20b", true},
      {{.username = "us er"}, "https://us%20er@x/", true},
      {{.protocol = "https", .hostname = "*.kovel.ir"}, "not a URL", false},
  };
  for (const auto& c : cases) {
    auto pattern = UrlPattern::compile(c.init);
    ASSERT_TRUE(pattern.ok()) << c.address << ": " << pattern.error();
    EXPECT_EQ(pattern->test(std::string_view(c.address)), c.matches) << c.address;
  }
}

// A plain recursive reading of hostname patterns over "a", "." and
// wildcards: exponential, but the strings are short.
bool reference_match(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '*') {
    for (std::size_t n = 0; n <= text.size(); ++n) {
      if (reference_match(pattern.substr(1), text.substr(n))) return true;
    }
    return false;
  }
  if (pattern[0] == ':') {  // ":n" and a digit
    for (std::size_t n = 1; n <= text.size() && text[n - 1] != '.'; ++n) {
      if (reference_match(pattern.substr(3), text.substr(n))) return true;
    }
    return false;
  }
  return !text.empty() && text[0] == pattern[0] && reference_match(pattern.substr(1), text.substr(1));
}

TEST(UrlPattern, WildcardMatchingAgreesWithABacktrackingReference) {
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a", "a", ".", "*", ":n"};
  for (int round = 0; round < 3000; ++round) {
    std::string pattern;
    int names = 0;
    for (int i = static_cast<int>(random() % 6); i >= 0; --i) {
      std::string piece = pieces[random() % pieces.size()];
      if (piece == ":n") piece += std::to_string(names++);
      // After a name, a letter would lengthen the name and "*" would be its modifier.
      const bool after_name = !pattern.empty() && std::isdigit(static_cast<unsigned char>(pattern.back()));
      if (after_name && (piece == "a" || piece == "*")) continue;
      pattern += piece;
    }
    auto compiled = UrlPattern::compile({.protocol = "https", .hostname = pattern});
    if (!compiled.ok()) continue;  // literal text the host parser refuses, such as a lone "."
    std::string host;
    for (int i = static_cast<int>(random() % 8); i > 0; --i) host += random() % 3 ? 'a' : '.';
    const std::string address = "https://" + host + "/";
    auto url = parse(address);
    if (!url || url->hostname() != host) continue;
    EXPECT_EQ(compiled->test(*url), reference_match(pattern, host)) << pattern << " against " << host;
  }
}

TEST(UrlPattern, LongHostsCannotMakeMatchingSlow) {
  auto pattern = UrlPattern::compile({.protocol = "https", .hostname = "*a*a*a*a*a*a*a*a*a*a*b"});
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  const std::string host(5000, 'a');
  auto url = parse("https://" + host + "/");
  ASSERT_TRUE(url.ok());
  EXPECT_FALSE(pattern->test(*url));
}

}  // namespace
}  // namespace kovel::url
