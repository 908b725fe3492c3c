#include <gtest/gtest.h>

#include "config/local_origin.h"
#include "shell/own_page.h"
#include "support/test_backend.h"

namespace kovel::shell {
namespace {

TEST(OwnPageCheck, AdmitsOnlyTheMainWindowOnAnHttpsPageOfTheStartHost) {
  struct Case {
    std::string_view label;
    std::string address;
    bool own;
  };
  const Case cases[] = {
      {"main", "https://web.kovel.ir/app/media-video?standalone=1", true},
      {"main", "https://web.kovel.ir/app/terminal#x", true},
      {"main", "https://WEB.kovel.ir:8443/other", true},
      {"main", "http://web.kovel.ir/app/media-video", false},
      {"main", "https://pemi.kovel.ir/", false},
      {"main", "https://web.kovel.ir.evil.example/", false},
      {"main", config::local_page_address("index.html"), false},
      {"main", "not a url", false},
      {"kovel-battle-1", "https://web.kovel.ir/app/media-video", false},
      {"private-x", "https://web.kovel.ir/", false},
  };
  for (const Case& c : cases) {
    testing::TestBackend backend;
    ASSERT_TRUE(backend.create_window({.label = std::string(c.label), .address = c.address}));
    EXPECT_EQ(own_page_check(backend, c.label), c.own) << c.label << " " << c.address;
  }
  testing::TestBackend empty;
  EXPECT_FALSE(own_page_check(empty, "main")) << "a window that is gone";
}

}  // namespace
}  // namespace kovel::shell
