// parse_number reads the same in every locale and takes decimal forms only.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "system_monitor/number_text.h"

namespace kovel::system_monitor {
namespace {

TEST(ParseNumber, DecimalFormsOnlyWhateverTheLocale) {
  // GTK sets the numeric locale from the environment; a decimal comma must not matter.
  const char* decimal_comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"})
    if ((decimal_comma = std::setlocale(LC_NUMERIC, name))) break;
  if (!decimal_comma) GTEST_LOG_(INFO) << "no decimal-comma locale here; reading in the C locale";

  const double infinity = std::numeric_limits<double>::infinity();
  const std::pair<const char*, std::optional<double>> cases[] = {
      {" 12.5\n", 12.5},   {"12", 12},       {"-3.25", -3.25},     {"+7", 7},       {".5", 0.5},
      {"5.", 5},           {"1e3", 1000},    {"2.5E-2", 0.025},    {"1e400", infinity}, {"-1e400", -infinity},
      {"1e-400", 0},       {"Inf", infinity}, {"-infinity", -infinity}, {"\u00a012\u2003", 12},
      {"[N/A]", std::nullopt}, {"12%", std::nullopt}, {"0x10", std::nullopt}, {"nan(1)", std::nullopt},
      {"", std::nullopt},  {"  ", std::nullopt}, {"12,5", std::nullopt}, {".", std::nullopt}, {"e5", std::nullopt},
      {"1e", std::nullopt}, {"--1", std::nullopt}, {"1 2", std::nullopt}, {"infinit", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_number(text), value) << '"' << text << '"';
  const std::optional<double> not_a_number = parse_number("NaN");
  ASSERT_TRUE(not_a_number);
  EXPECT_TRUE(std::isnan(*not_a_number));
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace kovel::system_monitor
