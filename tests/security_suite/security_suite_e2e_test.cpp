// The security suite from a real page of a security-suite test edition: the
// page scans a fixture folder and sets its test file aside, and the copy
// lands in the private quarantine folder while the source stays.
#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "e2e/shell_scenario.h"
#include "security_suite/fixture_folder.h"
#include "support/environment.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_bytes;

// The shell inherits the data folder it keeps its quarantine under.
class SecuritySuiteScenario : public e2e::ShellScenarioFixture {
 protected:
  testing::FixtureFolder files_;
  testing::FixtureFolder data_;
  kovel::testing::ScopedEnvironment data_home_{{{"XDG_DATA_HOME", data_.path().string()}}};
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
