// parse_number reads the same in every locale and takes decimal forms only.
#include "system_monitor/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "support/environment.h"
#include "system_monitor/fixture_tree.h"

namespace kovel::system_monitor {
namespace {

// A German locale compiled into a folder of its own, so that the test does
// not depend on the locales the machine has installed.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' 2>/dev/null";
    if (std::system(command.c_str()) > 1) return;  // 1: compiled with warnings
    locale_path_.emplace(kovel::testing::EnvironmentChanges{{"LOCPATH", folder_.path().string()}});
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  }
  ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
  bool active() const { return active_; }

 private:
  testing::FixtureTree folder_;
  std::optional<kovel::testing::ScopedEnvironment> locale_path_;
  bool active_ = false;
};

TEST(ParseNumber, DecimalFormsOnlyWhateverTheLocale) {
  // GTK sets the numeric locale from the environment; a decimal comma must not matter.
  const DecimalCommaLocale german;
  if (german.active()) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(std::strtod("12.5", nullptr), 12) << "what a locale-bound reader would make of it";
  } else {
    GTEST_LOG_(INFO) << "no decimal-comma locale could be made here; reading in the C locale";
  }

  const double infinity = std::numeric_limits<double>::infinity();
  const std::pair<const char*, std::optional<double>> cases[] = {
      {" 12.5\n", 12.5},
      {"12", 12},
      {"-3.25", -3.25},
      {"+7", 7},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"2.5E-2", 0.025},
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"1e-400", 0},
      {"Inf", infinity},
      {"-infinity", -infinity},
      {"\u00a012\u2003", 12},
      {"[N/A]", std::nullopt},
      {"12%", std::nullopt},
      {"0x10", std::nullopt},
      {"nan(1)", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"12,5", std::nullopt},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"--1", std::nullopt},
      {"1 2", std::nullopt},
      {"infinit", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_number(text), value) << '"' << text << '"';
  const std::optional<double> not_a_number = parse_number("NaN");
  ASSERT_TRUE(not_a_number);
  EXPECT_TRUE(std::isnan(*not_a_number));
}

}  // namespace
}  // namespace kovel::system_monitor
