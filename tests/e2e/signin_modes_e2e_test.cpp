// The sign-out mode of the test build with a record to sign out: the
// platform is told, and whatever it answers, the record goes and the
// marker advances.
#include <gtest/gtest.h>

#include "e2e/signin_platform.h"
#include "shared-signin/src/signout_marker.h"
#include "shared-signin/src/vault.h"
#include "signin/child_process.h"
#include "signin/keyring_environment.h"
#include "support/temporary_folder.h"

namespace kovel::e2e {
namespace {

using signin_test::EnvironmentChanges;

// Runs the shell binary as a child process against a record stored beforehand. The record is
// addressed by entry and not by directory, so it does not go away with the temporary folder and
// TearDown has to delete it.
class SignOutMode : public SigninPlatform {
 protected:
  void SetUp() override {
    SigninPlatform::SetUp();
    ASSERT_TRUE(shared_signin::store_shared_record(entry, record_text));
  }
  void TearDown() override {
    ASSERT_TRUE(shared_signin::delete_shared_record(entry));
    SigninPlatform::TearDown();
  }

  signin_test::Finished sign_out(const EnvironmentChanges& changes = {}) const {
    EnvironmentChanges environment = changes;
    // merge adds only the keys that are not there yet, so an entry from the caller wins over these
    // defaults.
    environment.merge(EnvironmentChanges{
        {"KOVEL_SIGNIN_DIR", directory.string()}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    auto finished = signin_test::run_to_end({KOVEL_SHELL_BINARY, "--kovel-signout"}, environment);
    EXPECT_TRUE(finished) << finished.error();
    // A run that failed has been reported above; exit code -1 lets the caller's comparison with 0
    // fail as well, without reading an empty result.
    return finished ? *finished : signin_test::Finished{-1, {}, {}};
  }

  const shared_signin::VaultEntry entry = shared_signin::vault_entry();
  const std::string record_text =
      R"({"v":1,"user_id":"user-1","refresh_token":"refresh-token-stored-0001","updated_at":5})";
  testing::TemporaryFolder temporary{"kovel-signin-test-"};
  // Built from temporary, so it must stay declared after it.
  const std::filesystem::path directory = temporary / "shared";
};

TEST_F(SignOutMode, EndsTheSessionsOfTheStoredTokenAndRemovesTheRecord) {
  const signin_test::Finished finished = sign_out();
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_EQ(finished.out, "shared sign-in: signed out (record removed)\n");
  EXPECT_EQ(finished.err, "");

  const auto seen = endpoints.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, logout_path);
  // The token is the one in record_text, which shows that the child read the stored record.
  EXPECT_EQ(seen[0].body, R"({"everywhere":true,"refreshToken":"refresh-token-stored-0001"})");
  EXPECT_EQ(seen[0].user_agent, "KovelDesktop-Signin/0.1.0");
  EXPECT_EQ(seen[0].content_type, "application/json");

  EXPECT_FALSE(shared_signin::read_shared_record(entry).value());
  EXPECT_GT(shared_signin::read_signed_out_at(directory), 0);
}

TEST_F(SignOutMode, RemovesTheRecordWhateverThePlatformAnswers) {
  struct Case {
    const char* what;
    EnvironmentChanges changes;
    EndpointAnswer answer;
  };
  // In the last case the endpoint's answer plays no part: the changed proxy address leads the
  // child to a port where nothing listens.
  const Case cases[] = {
      {"refused", {}, {.status = 401, .body = "{}"}},
      {"failing", {}, {.status = 500, .body = "oops"}},
      {"unreachable", {{"KOVEL_TEST_PROXY", closed_port_address()}}, {}},
  };
  for (const auto& [what, changes, answer] : cases) {
    SCOPED_TRACE(what);
    // The sign-out of the round before removed the record, so each round stores it again.
    ASSERT_TRUE(shared_signin::store_shared_record(entry, record_text));
    endpoints.answer(logout_path, answer);
    // The marker stays in the directory between rounds. From the second round on, a check against
    // 0 would pass without any advance, so each round compares with the value read just before it.
    const std::int64_t before = shared_signin::read_signed_out_at(directory);
    const signin_test::Finished finished = sign_out(changes);
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(finished.out, "shared sign-in: signed out (record removed)\n");
    EXPECT_FALSE(shared_signin::read_shared_record(entry).value());
    EXPECT_GT(shared_signin::read_signed_out_at(directory), before);
  }
}

}  // namespace
}  // namespace kovel::e2e
