#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "config/start_address.h"

namespace kovel::config {
namespace {

TEST(StartAddress, IsThePlatformOriginFollowedByTheEditionPath) {
  EXPECT_EQ(start_url, "https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20");
  EXPECT_EQ(start_url.size(), 61u);
  EXPECT_EQ(identifier, "ir.kovel.desktop.media-video");
  EXPECT_EQ(identifier.size(), 28u);
  EXPECT_EQ(product_name, "Kovel-media-video");
}

TEST(DeepLink, ReplacesTheStartAddressOnlyWithAnHttpsAddressOnItsHost) {
  struct Case {
    std::optional<std::string_view> argument;
    bool replaces;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {"https://web.kovel.ir/app/media-video?other=1", true},
      {"HTTPS://WEB.KOVEL.IR/app/media-video", true},
      {"https://web.kovel.ir:8443/x", true},
      {"https://someone@web.kovel.ir/x", true},
      {"https://web.kovel.ir/app/terminal", true},
      {"https://web.kovel.ir", true},
      {"http://web.kovel.ir/app/media-video", false},
      {"https://pemi.kovel.ir/", false},
      {"https://web.kovel.ir.evil.example/", false},
      {"https://web.kovel.ir@evil.example/", false},
      {"/app/media-video", false},
      {"--kovel-signin-stat", false},
      {"", false},
      {"web.kovel.ir/app", false},
  };
  for (const Case& c : cases) {
    const std::string start = deep_link_start_address(c.argument);
    if (c.replaces)
      EXPECT_EQ(start, *c.argument) << "kept as written";
    else
      EXPECT_EQ(start, start_url) << c.argument.value_or("(none)");
  }
}

TEST(PanelGate, SearchesTheStartAddressForThePanelPathWithItsSlash) {
  struct Case {
    std::string_view address;
    Panel panel;
    bool named;
  };
  const Case cases[] = {
      {"https://h/app/file-manager?x=1", Panel::file_manager, true},
      {"https://h/app/file-manager-pro", Panel::file_manager, true},
      {"https://h/app/media-video?next=/app/file-manager", Panel::file_manager, true},
      {"https://h/app/File-Manager", Panel::file_manager, false},
      {"https://h/xapp/file-manager", Panel::file_manager, false},
      {"https://h/app/terminal", Panel::terminal, true},
      {"https://h/app/system-monitor", Panel::system_monitor, true},
      {"https://h/app/security-suite", Panel::security_suite, true},
      {"https://h/app/remote-desktop", Panel::remote_desktop, true},
      {"https://h/app/terminal", Panel::system_monitor, false},
      {"https://happ/terminal", Panel::terminal, false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_panel(c.address, c.panel), c.named) << c.address;
}

TEST(PanelGate, RefusesEveryFamilyInTheMediaEdition) {
  const std::pair<Panel, std::string_view> refusals[] = {
      {Panel::file_manager, "file commands are only available in the File Manager app"},
      {Panel::terminal, "terminal commands are only available in the Terminal app"},
      {Panel::system_monitor, "system monitor commands are only available in the System Monitor app"},
      {Panel::security_suite, "security suite commands are only available in the Security Suite app"},
      {Panel::remote_desktop, "not the remote-desktop app"},
  };
  for (const auto& [panel, refusal] : refusals) {
    EXPECT_FALSE(edition_has(panel));
    const auto gate = panel_gate(panel);
    ASSERT_FALSE(gate);
    EXPECT_EQ(gate.error(), refusal);
  }
}

}  // namespace
}  // namespace kovel::config
