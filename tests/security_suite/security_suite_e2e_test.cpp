// The security suite from a real page of a security-suite test edition: the
// page scans a fixture folder and sets its test file aside, and the copy
// lands in the private quarantine folder while the source stays.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/build_settings.h"
#include "e2e/shell_scenario.h"
#include "e2e/temporary_folder.h"
#include "security_suite/fixture_folder.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_bytes;

class SecuritySuiteScenario : public e2e::ShellScenarioFixture {
 protected:
  void SetUp() override {
    ShellScenarioFixture::SetUp();
    ASSERT_FALSE(data_.path().empty());
    if (const char* saved = std::getenv("XDG_DATA_HOME")) saved_ = saved;
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
  }
  void TearDown() override {
    ShellScenarioFixture::TearDown();
    if (saved_)
      setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

  testing::FixtureFolder files_;
  e2e::TemporaryFolder data_{"kovel-security-data-"};
  std::optional<std::string> saved_;
};

TEST_F(SecuritySuiteScenario, APageScansAFolderAndQuarantinesTheHit) {
  files_.write("plain.txt", "nothing to see");
  const fs::path test_file = files_.write("downloads/eicar.com", testing::test_bytes());
  launch("security-suite.html?folder=" + files_.path().string());
  const auto found = result("security");
  ASSERT_TRUE(found);
  const json& answers = *found;

  EXPECT_EQ(answers["scan"], json({{"ok",
                                    {{"files", {{{"path", test_file.string()}, {"signature", "EICAR-Test-File"}}}},
                                     {"infected", 1},
                                     {"mode", "custom"},
                                     {"root", files_.path().string()},
                                     {"scanned", 2}}}}));
  EXPECT_EQ(answers["quarantined"],
            json({{"ok", {{"original", test_file.string()}, {"quarantined", "eicar.com"}, {"size", 68}}}}));
  EXPECT_EQ(answers["listed"]["ok"]["items"].size(), 1u);
  EXPECT_EQ(answers["status"]["ok"]["quarantine_count"], 1);

  const fs::path copy = data_.path() / std::string(config::identifier) / "quarantine" / "eicar.com";
  EXPECT_EQ(read_bytes(copy), testing::test_bytes());
  EXPECT_EQ(testing::mode_of(copy), 0600u);
  EXPECT_EQ(testing::mode_of(copy.parent_path()), 0700u);
  EXPECT_EQ(read_bytes(test_file), testing::test_bytes()) << "the source stays in place";
}

}  // namespace
}  // namespace kovel::security_suite
