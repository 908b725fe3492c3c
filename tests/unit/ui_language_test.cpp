#include <gtest/gtest.h>

#include <cstdlib>

#include "config/build_settings.h"
#include "main/display_name.h"
#include "platform/ui_language.h"

namespace kovel {
namespace {

class LanguageEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : names) unsetenv(name);
  }
  void TearDown() override { SetUp(); }
  static constexpr const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
};

TEST_F(LanguageEnvironment, TakesTheFirstLanguageInTheCatalogueOrder) {
  EXPECT_EQ(platform::user_interface_language(), "");
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(platform::user_interface_language(), "en_US.UTF-8");
  setenv("LC_MESSAGES", "ar_EG", 1);
  EXPECT_EQ(platform::user_interface_language(), "ar_EG");
  setenv("LC_ALL", "fa_IR.UTF-8", 1);
  EXPECT_EQ(platform::user_interface_language(), "fa_IR.UTF-8");
  setenv("LANGUAGE", "de:fa", 1);
  EXPECT_EQ(platform::user_interface_language(), "de");
  setenv("LANGUAGE", "", 1);
  EXPECT_EQ(platform::user_interface_language(), "fa_IR.UTF-8");
}

TEST_F(LanguageEnvironment, ShowsThePersianNameOnlyForPersian) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"fa_IR.UTF-8", "تبو"}, {"fa", "تبو"},      {"FA-ir", "تبو"},     {"fa@latin", "تبو"},
      {"en_US.UTF-8", "Tobu"}, {"ar_SA", "Tobu"}, {"prs_AF", "Tobu"}, {"fas", "Tobu"},
      {"C", "Tobu"},          {"", "Tobu"},
  };
  for (const auto& [locale, name] : cases) {
    setenv("LANG", locale, 1);
    EXPECT_EQ(app::display_name(), name) << locale;
  }
  EXPECT_EQ(config::persian_display_name.size(), 6u);
}

}  // namespace
}  // namespace kovel
