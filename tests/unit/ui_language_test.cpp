#include <gtest/gtest.h>

#include <string>

#include "config/build_settings.h"
#include "main/display_name.h"
#include "platform/ui_language.h"
#include "support/environment.h"

namespace kovel {
namespace {

using testing::ScopedEnvironment;

class LanguageEnvironment : public ::testing::Test {
 protected:
  const ScopedEnvironment none_set_{
      {{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}}};
};

TEST_F(LanguageEnvironment, TakesTheFirstLanguageInTheCatalogueOrder) {
  EXPECT_EQ(platform::user_interface_language(), "");
  const ScopedEnvironment lang({{"LANG", std::string("en_US.UTF-8")}});
  EXPECT_EQ(platform::user_interface_language(), "en_US.UTF-8");
  const ScopedEnvironment messages({{"LC_MESSAGES", std::string("ar_EG")}});
  EXPECT_EQ(platform::user_interface_language(), "ar_EG");
  const ScopedEnvironment all({{"LC_ALL", std::string("fa_IR.UTF-8")}});
  EXPECT_EQ(platform::user_interface_language(), "fa_IR.UTF-8");
  {
    const ScopedEnvironment language({{"LANGUAGE", std::string("de:fa")}});
    EXPECT_EQ(platform::user_interface_language(), "de");
  }
  const ScopedEnvironment empty_language({{"LANGUAGE", std::string()}});
  EXPECT_EQ(platform::user_interface_language(), "fa_IR.UTF-8");
}

TEST_F(LanguageEnvironment, ShowsThePersianNameOnlyForPersian) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"fa_IR.UTF-8", "تبو"}, {"fa", "تبو"},      {"FA-ir", "تبو"}, {"fa@latin", "تبو"}, {"en_US.UTF-8", "Tobu"},
      {"ar_SA", "Tobu"},      {"prs_AF", "Tobu"}, {"fas", "Tobu"},  {"C", "Tobu"},       {"", "Tobu"},
  };
  for (const auto& [locale, name] : cases) {
    const ScopedEnvironment lang({{"LANG", std::string(locale)}});
    EXPECT_EQ(app::display_name(), name) << locale;
  }
  EXPECT_EQ(config::persian_display_name.size(), 6u);
}

}  // namespace
}  // namespace kovel
