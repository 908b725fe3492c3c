// The installer's language: the makers tried, the "reg" runs and how their
// output reads, against the stand-in reg.
#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "config/build_settings.h"
#include "main/installer_language.h"
#include "support/environment.h"
#include "support/stand_ins.h"

namespace kovel::app {
namespace {

using testing::Argv;
using testing::ProgramDirectory;

// The publisher, when there is one, comes first, followed by the text between the identifier's
// first and second dot. Empty names are kept as they are: "ir..desktop" gives one empty maker,
// while "kovel" has no dot and so adds none.
TEST(InstallerLanguage, TriesThePublisherThenTheIdentifiersSecondPart) {
  using Makers = std::vector<std::string>;
  EXPECT_EQ(maker_names(std::nullopt, "ir.kovel.desktop.media-video"), Makers{"kovel"});
  EXPECT_EQ(maker_names("Kovel Ltd", "ir.kovel.desktop"), (Makers{"Kovel Ltd", "kovel"}));
  EXPECT_EQ(maker_names("", "ir.kovel"), (Makers{"", "kovel"}));
  EXPECT_EQ(maker_names(std::nullopt, "ir..desktop"), Makers{""});
  EXPECT_EQ(maker_names(std::nullopt, "ir."), Makers{""});
  EXPECT_EQ(maker_names(std::nullopt, "kovel"), Makers{});
  EXPECT_EQ(maker_names("Kovel", "kovel"), Makers{"Kovel"});
  // Ties the rule to the identifier this build really carries; the lookups below count on "kovel"
  // being its one maker.
  EXPECT_EQ(maker_names(std::nullopt, config::identifier), Makers{"kovel"});
}

TEST(InstallerLanguage, ReadsTheLastWordAsAnUnsigned32BitNumber) {
  // The last word decides, so trailing blank lines do no harm but "1065 REG_SZ" yields nothing.
  // One leading plus and leading zeros are accepted; a minus, a second plus, hex and anything
  // above 4294967295 are not. A no-break space separates words too. A stray invalid byte matters
  // only when it touches the last word.
  const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
      {"\r\nHKEY_CURRENT_USER\\Software\\kovel\\Kovel-media-video\r\n    Installer Language    REG_SZ    1065\r\n\r\n",
       1065},
      {"1065", 1065},
      {"+1065", 1065},
      {"001033", 1033},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"-1065", std::nullopt},
      {"++1065", std::nullopt},
      {"+", std::nullopt},
      {"0x429", std::nullopt},
      {"1065x", std::nullopt},
      {"١٠٦٥", std::nullopt},  // digits of another script
      {"1065 REG_SZ", std::nullopt},
      {"REG_SZ\u00A01065", 1065},
      {"\xFF 1065\xFF", std::nullopt},
      {"\xFF 1065", 1065},
      {"", std::nullopt},
      {" \r\n ", std::nullopt},
  };
  for (const auto& [output, number] : cases) EXPECT_EQ(language_identifier(output), number) << output;
}

TEST(InstallerLanguage, MapsThePrimaryLanguage) {
  // The primary language is the low ten bits of a Windows language identifier. 1065 is 0x429, and
  // 0x429 & 0x3FF = 0x29, as it is for 0x8C29 and 0x10429, so all of them read "fa". The
  // neighbours 0x428 and 0x42A give 0x28 and 0x2A, which map to no code.
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {1065, "fa"}, {0x29, "fa"},   {0x8C29, "fa"}, {0x10429, "fa"}, {1033, "en"}, {2057, "en"},
      {1025, "ar"}, {0x3801, "ar"}, {1031, ""},     {0x428, ""},     {0x42A, ""},  {0, ""},
  };
  for (const auto& [identifier, code] : cases) EXPECT_EQ(language_code(identifier), code) << identifier;
}

class InstallerLanguageLookup : public ::testing::Test {
 protected:
  InstallerLanguageLookup() : programs_(ProgramDirectory::Search::only) { programs_.add_stand_in("reg"); }

  std::string data_path() const { return (programs_.path() / "registry").string(); }

  // Holds the value "Installer Language" under the maker's key.
  void hold(std::string_view maker, std::string_view data) const {
    // Appending lets one test hold values for several makers. Lines also pile up across cases,
    // which is why the loops below remove the file first.
    std::ofstream(data_path(), std::ios::app) << "HKCU\\Software\\" << maker << "\\" << config::product_name
                                              << "\tInstaller Language\tREG_SZ\t" << data << "\n";
  }

  static Argv query(std::string_view maker) {
    return {"reg", "query", fmt::format("HKCU\\Software\\{}\\{}", maker, config::product_name), "/v",
            "Installer Language"};
  }

  ProgramDirectory programs_;
  // Has to stay below `programs_`: members are initialised in the order of declaration, and
  // data_path() reads the folder of `programs_`.
  const testing::ScopedEnvironment reg_data_{{{"KOVEL_REG_DATA", data_path()}}};
};

TEST_F(InstallerLanguageLookup, AsksRegForTheMakersKeyAndReadsItsValue) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1065", "fa"}, {"1033", "en"}, {"1025", "ar"},     {"1031", ""}, {"+1065", "fa"},
      {"-1065", ""},  {"0x429", ""},  {"4294967296", ""}, {"", ""},
  };
  for (const auto& [data, language] : cases) {
    std::filesystem::remove(data_path());
    programs_.clear_log();
    hold("kovel", data);
    EXPECT_EQ(installer_language(), language) << data;
    // One run even where the value is unusable, as there is no second maker to go on to.
    EXPECT_EQ(programs_.runs(), std::vector<Argv>{query("kovel")}) << data;
  }
  // Spells the key out by hand, so that a mistake in query() cannot hide by matching itself.
  EXPECT_EQ(query("kovel")[2], "HKCU\\Software\\kovel\\" + std::string(config::product_name));
}

TEST_F(InstallerLanguageLookup, GoesOnToTheNextMakerOnlyWithoutANumber) {
  const std::vector<std::string> makers = {"Kovel Ltd", "kovel"};
  hold("kovel", "1065");
  EXPECT_EQ(installer_language_of(makers, config::product_name), "fa") << "the first key is missing";
  // Both keys were asked for, the publisher's first.
  EXPECT_EQ(programs_.runs(), (std::vector<Argv>{query("Kovel Ltd"), query("kovel")}));

  // The second key holds 1065, so "fa" can come only from there. 1031 is a number without a known
  // language and still ends the lookup with an empty answer; "-1065" and an empty value are no
  // numbers, and the search goes on.
  const std::pair<std::string_view, std::string_view> first_values[] = {
      {"1031", ""}, {"1025", "ar"}, {"-1065", "fa"}, {"", "fa"}};
  for (const auto& [data, language] : first_values) {
    std::filesystem::remove(data_path());
    programs_.clear_log();
    hold("Kovel Ltd", data);
    hold("kovel", "1065");
    // Derived from the expected language: anything but "fa" means that the first key settled it
    // with one run.
    const bool a_number = language != "fa";
    EXPECT_EQ(installer_language_of(makers, config::product_name), language) << data;
    EXPECT_EQ(programs_.runs().size(), a_number ? 1u : 2u) << data << ": any number ends the lookup";
  }
}

TEST_F(InstallerLanguageLookup, HasNoneWithoutRegOrItsKey) {
  EXPECT_EQ(installer_language(), "") << "no key held";
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{query("kovel")});
  // With the program gone, an empty answer is expected again, this time with no run in the log at
  // all.
  programs_.remove("reg");
  programs_.clear_log();
  EXPECT_EQ(installer_language_of(std::vector<std::string>{"Kovel Ltd", "kovel"}, config::product_name), "");
  EXPECT_EQ(programs_.runs(), std::vector<Argv>{});
}

}  // namespace
}  // namespace kovel::app
