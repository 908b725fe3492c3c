/*
 * Decides, row by row, whether a window label and a page address together count as the shell's own
 * page. Each address is parsed into a call origin first, and both the label and the origin must
 * fit.
 */
#include <gtest/gtest.h>

#include "config/local_origin.h"
#include "shell/own_page.h"

namespace kovel::shell {
namespace {

// An address that does not parse gives nullopt, which stops the test instead of passing as a
// refusal.
std::optional<config::CallOrigin> page_at(std::string_view address) {
  auto page = url::parse(address);
  if (!page) return std::nullopt;
  return config::call_origin_of(std::move(page).value());
}

TEST(OwnPageCheck, AdmitsOnlyTheMainWindowOnAnHttpsPageOfTheStartOrigin) {
  struct Case {
    std::string_view label;
    std::string address;
    bool own;
  };
  // Host case and an explicit 443 make no difference, since 443 is the https default; port 8443
  // makes another origin.
  const Case cases[] = {
      {"main", "https://web.kovel.ir/app/media-video?standalone=1", true},
      {"main", "https://web.kovel.ir/app/terminal#x", true},
      {"main", "https://WEB.kovel.ir:443/other", true},
      {"main", "https://web.kovel.ir:8443/other", false},
      {"main", "http://web.kovel.ir/app/media-video", false},
      {"main", "wss://web.kovel.ir/app/media-video", false},
      {"main", "https://pemi.kovel.ir/", false},
      {"main", "https://kovel.ir/", false},
      {"main", "https://web.kovel.ir.evil.example/", false},
      {"main", config::local_page_address("index.html"), false},
      {"kovel-battle-1", "https://web.kovel.ir/app/media-video", false},
      {"private-x", "https://web.kovel.ir/", false},
  };
  for (const Case& c : cases) {
    const auto page = page_at(c.address);
    ASSERT_TRUE(page) << c.address;
    EXPECT_EQ(own_page_check(c.label, *page), c.own) << c.label << " " << c.address;
  }
}

}  // namespace
}  // namespace kovel::shell
