// Who may call what: hostile window labels, page origins and command names
// against the shell's one capability.
#include <gtest/gtest.h>

#include "config/access_table.h"
#include "config/local_origin.h"

namespace kovel::config {
namespace {

const AccessTable& table() {
  static const AccessTable built = std::move(build_access_table()).value();
  return built;
}

Result<CoveringEntries> admit(std::string_view command, std::string_view window, std::string_view page) {
  auto address = url::parse(page);
  EXPECT_TRUE(address) << page;
  return table().admit(command, window, window, call_origin_of(std::move(address).value()));
}

struct Caller {
  std::string_view window;
  std::string_view page;
  bool admitted;
};

class AdmissionByCaller : public ::testing::TestWithParam<Caller> {};

TEST_P(AdmissionByCaller, DecidesOnTheWindowLabelAndThePageOrigin) {
  const Caller& caller = GetParam();
  const auto result = admit("kovel_window_ctl", caller.window, caller.page);
  EXPECT_EQ(result.ok(), caller.admitted) << caller.window << " " << caller.page;
  if (!result.ok()) {
    EXPECT_EQ(result.error(), "Command kovel_window_ctl not allowed by ACL");
  }
}

constexpr std::string_view platform_page = "https://web.kovel.ir/app/media-video?standalone=1#top";

INSTANTIATE_TEST_SUITE_P(
    Labels, AdmissionByCaller,
    ::testing::Values(Caller{"main", platform_page, true}, Caller{"mainx", platform_page, false},
                      Caller{"Main", platform_page, false}, Caller{"", platform_page, false},
                      Caller{"private", platform_page, false}, Caller{"private-", platform_page, true},
                      Caller{"private-room", platform_page, true}, Caller{"kovel-battle-", platform_page, true},
                      Caller{"kovel-battle", platform_page, false}, Caller{"kovel-game", platform_page, false},
                      Caller{"splash", platform_page, false}, Caller{" main", platform_page, false}));

INSTANTIATE_TEST_SUITE_P(
    Origins, AdmissionByCaller,
    ::testing::Values(
        Caller{"main", "https://web.kovel.ir", true}, Caller{"main", "https://WEB.Kovel.IR/APP", true},
        Caller{"main", "HTTPS://web.kovel.ir/", true}, Caller{"main", "https://web.kovel.ir:443/", true},
        Caller{"main", "https://user:secret@web.kovel.ir/", true}, Caller{"main", "https://pemi.kovel.ir/x?y", true},
        Caller{"main", "https://a.b.kovel.ir/", true}, Caller{"main", "https://web.kovel.ir\\@evil.example/", true},
        Caller{"main", "http://web.kovel.ir/", false}, Caller{"main", "wss://web.kovel.ir/", false},
        Caller{"main", "https://web.kovel.ir:8443/", false},
        Caller{"main", "https://web.kovel.ir@evil.example/", false},
        Caller{"main", "https://evil.example/?https://web.kovel.ir", false},
        Caller{"main", "https://evil.example/#web.kovel.ir", false},
        Caller{"main", "https://web.kovel.ir.evil.example/", false},
        Caller{"main", "https://web.kovel.ir%2eevil.example/", false}, Caller{"main", "https://evilkovel.ir/", false},
        Caller{"main", "https://kovel.ir/", false}, Caller{"main", "https://web.kovel.ir./", false},
        Caller{"main", "https://web.kov\xD0\xB5l.ir/", false},  // Cyrillic "е"
        Caller{"main", "http://localhost/", false}, Caller{"main", "http://kovel-local.localhost/", false},
        Caller{"main", "kovel-local://localhost/splash.html", true},
        Caller{"splash", "kovel-local://localhost/splash.html", false},
        Caller{"main", "kovel-local://evil.example/", false}, Caller{"main", "file:///etc/passwd", false},
        Caller{"main", "data:text/html,web.kovel.ir", false}, Caller{"main", "about:blank", false}));

TEST(Admission, MatchesCommandNamesExactly) {
  struct Case {
    std::string_view command;
    bool admitted;
  };
  const Case cases[] = {
      {"kovel_window_ctl", true},  {"pemi_devtools", true},
      {"window:inner_size", true}, {"tray:new", true},
      {"av_scan", false},          {"history", false},
      {"fm-copy", false},          {"FM_COPY", false},
      {"fm_copy ", false},         {"", false},
      {"window:set_title", false}, {"webview:create", false},
      {"inner_size", false},       {"window:", false},
      {"allow-fm-copy", false},
  };
  for (const Case& c : cases) {
    const auto result = admit(c.command, "main", platform_page);
    EXPECT_EQ(result.ok(), c.admitted) << c.command;
    if (!result.ok()) {
      EXPECT_EQ(result.error(), not_allowed_text(c.command));
    }
  }
}

TEST(Admission, ListsTheCoveringEntriesInTableOrder) {
  const auto origin_texts = [](std::string_view page) {
    std::vector<std::string> texts;
    for (const GrantEntry* entry : admit("tts_speak", "main", page).value().list())
      texts.push_back(entry->origin.is_local() ? "local" : entry->origin.pattern_text());
    return texts;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(origin_texts("https://web.kovel.ir/"), (Texts{"https://web.kovel.ir", "https://*.kovel.ir"}));
  EXPECT_EQ(origin_texts("https://pemi.kovel.ir/"), (Texts{"https://pemi.kovel.ir", "https://*.kovel.ir"}));
  EXPECT_EQ(origin_texts("https://other.kovel.ir/"), (Texts{"https://*.kovel.ir"}));
  EXPECT_EQ(origin_texts(local_page_address("index.html")), (Texts{"local"}));
}

TEST(Admission, RefusesADeniedCommandWhateverItsGrants) {
  AccessTable denying = std::move(build_access_table()).value();
  denying.denied.emplace("tts_speak", std::vector<GrantEntry>{denying.allowed.at("tts_speak").front()});
  const auto result =
      denying.admit("tts_speak", "main", "main", call_origin_of(url::parse(local_page_address("x")).value()));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Command tts_speak not allowed by ACL");
}

}  // namespace
}  // namespace kovel::config
