// The two command-line modes as a caller sees them: the real program, run
// with no display, on the test's keyring, with its own shared directory.
// None of these runs has a record to sign out, so none reaches the network.
#include <gtest/gtest.h>

#include "shared-signin/src/signout_marker.h"
#include "shared-signin/src/vault.h"
#include "signin/child_process.h"
#include "signin/keyring_environment.h"
#include "support/temporary_folder.h"

namespace kovel::signin {
namespace {

using namespace std::chrono_literals;
using signin_test::BackgroundProcess;
using signin_test::EnvironmentChanges;
using signin_test::Finished;
using signin_test::PrivateBus;

// Sixteen characters of token, as the vault tests use too. The tests compare the stored text with
// this one byte for byte, so a program that rewrote the record in another layout would fail them.
const std::string valid_text = R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":5})";

// The keyring entry outlives a test, so it is emptied on both sides of each one. The directory is
// only named here and not created: its presence after a run shows that the program made it.
class SigninModes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(shared_signin::delete_shared_record(entry)); }
  void TearDown() override { ASSERT_TRUE(shared_signin::delete_shared_record(entry)); }

  // merge adds only the names that the caller has not set, so a test's own value wins over these
  // three. Passing {"KOVEL_SHARED_SIGNIN", "0"} gives the child four changes.
  Finished run_shell(const std::vector<std::string>& arguments, EnvironmentChanges changes = {}) const {
    changes.merge(EnvironmentChanges{
        {"KOVEL_SIGNIN_DIR", directory.string()}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    std::vector<std::string> argv{KOVEL_SHELL_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto finished = signin_test::run_to_end(argv, changes);
    EXPECT_TRUE(finished) << finished.error();
    // A program that could not be run gives -1 and empty output. The expectation above has failed
    // the test by then, so a caller that merely wants a code other than 0 cannot hide it.
    return finished ? *finished : Finished{-1, {}, {}};
  }

  // Asks secret-tool and not the vault code, so that the checks do not rest on the code they
  // judge. A lookup that fails to run gives nothing, just like a missing item.
  std::optional<std::string> stored_text() const {
    const auto found =
        signin_test::run_to_end({"secret-tool", "lookup", "service", entry.service, "account", entry.account}, {});
    return found && found->exit_code == 0 ? std::optional(found->out) : std::nullopt;
  }

  const shared_signin::VaultEntry entry = shared_signin::vault_entry();
  testing::TemporaryFolder temporary{"kovel-signin-test-"};
  const std::filesystem::path directory = temporary / "shared";
};

TEST_F(SigninModes, StateReportsWhetherAValidRecordIsStored) {
  struct Case {
    std::optional<std::string> stored;
    std::vector<std::string> arguments;
    std::string line;
  };
  // Text that is no record counts as signed out but stays in the keyring: the loop compares the
  // stored text after each run with what it put there.
  const Case cases[] = {
      {valid_text, {"--kovel-signin-state"}, "shared sign-in: signed in\n"},
      {std::nullopt, {"--kovel-signin-state"}, "shared sign-in: signed out\n"},
      {"not a record", {"--kovel-signin-state"}, "shared sign-in: signed out\n"},
      {valid_text, {"https://elsewhere.example/", "--kovel-signin-state", "x"}, "shared sign-in: signed in\n"},
      // The state wins over a sign-out in either order, and nothing is removed.
      {valid_text, {"--kovel-signout", "--kovel-signin-state"}, "shared sign-in: signed in\n"},
      {valid_text, {"--kovel-signin-state", "--kovel-signout"}, "shared sign-in: signed in\n"},
  };
  for (const auto& [stored, arguments, line] : cases) {
    SCOPED_TRACE(arguments.front());
    if (stored) {
      ASSERT_TRUE(store_shared_record(entry, *stored));
    } else {
      // The case before leaves its record behind, so a case without one has to delete it first.
      ASSERT_TRUE(shared_signin::delete_shared_record(entry));
    }
    const Finished finished = run_shell(arguments);
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(finished.out, line);
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(stored_text(), stored);
  }
  EXPECT_FALSE(std::filesystem::exists(directory)) << "the state mode touches no file";
}

TEST_F(SigninModes, SignOutWithoutAValidRecordRemovesWhatIsThereAndAdvancesTheMarker) {
  // The first pass has no item at all, the second has text that holds no valid record; both must
  // give the same answer. The second also starts from the marker the first one wrote, so it shows
  // growth from a value other than 0.
  for (const std::optional<std::string>& stored : {std::optional<std::string>(), std::optional<std::string>("{}")}) {
    if (stored) {
      ASSERT_TRUE(store_shared_record(entry, *stored));
    }
    const std::int64_t before = shared_signin::read_signed_out_at(directory);
    // The shared sign-in is switched off for this run, and the sign-out must do its work all the
    // same.
    const Finished finished = run_shell({"--kovel-signout"}, {{"KOVEL_SHARED_SIGNIN", "0"}});
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(finished.out, "shared sign-in: signed out (no record)\n");
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(stored_text(), std::nullopt);
    EXPECT_GT(shared_signin::read_signed_out_at(directory), before);
    EXPECT_FALSE(std::filesystem::exists(directory / "device.lock"));
  }
}

TEST_F(SigninModes, SwitchedOffTheStateStillAnswers) {
  ASSERT_TRUE(store_shared_record(entry, valid_text));
  const Finished finished = run_shell({"--kovel-signin-state"}, {{"KOVEL_SHARED_SIGNIN", "0"}});
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_EQ(finished.out, "shared sign-in: signed in\n");
}

TEST_F(SigninModes, SignOutGivesUpBusyWhileAnotherProgramHoldsTheLock) {
  ASSERT_TRUE(store_shared_record(entry, valid_text));
  auto holder = BackgroundProcess::start({KOVEL_LOCK_HOLDER, directory.string(), "8000"}, {});
  ASSERT_TRUE(holder) << holder.error();
  // The run must not start before the lock is taken, or the sign-out could get it first and
  // succeed.
  ASSERT_EQ((*holder)->read_line(5s), "held");

  const auto start = std::chrono::steady_clock::now();
  const Finished finished = run_shell({"--kovel-signout"});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(finished.exit_code, 2);
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.err, "shared sign-in: sign-out failed (busy)\n");
  // The lower bound shows that the program waits for the lock before it gives up, the upper one
  // that it does not wait for the holder to finish.
  EXPECT_GE(waited, 3s);
  EXPECT_LT(waited, 5s);
  // A busy sign-out changes nothing: the record stays, and the marker still reads 0 because none
  // was written.
  EXPECT_EQ(stored_text(), valid_text);
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 0);
}

TEST_F(SigninModes, WithoutASecretServiceStateIsSignedOutAndSignOutFailsNoVault) {
  // Only the child gets this bus. The fixture keeps using the test's own keyring for its clean-up.
  auto bare = PrivateBus::start(PrivateBus::Keyring::none);
  ASSERT_TRUE(bare) << bare.error();
  const Finished state = run_shell({"--kovel-signin-state"}, (*bare)->environment());
  EXPECT_EQ(state.exit_code, 0);
  EXPECT_EQ(state.out, "shared sign-in: signed out\n");

  const Finished sign_out = run_shell({"--kovel-signout"}, (*bare)->environment());
  EXPECT_EQ(sign_out.exit_code, 2);
  EXPECT_EQ(sign_out.out, "");
  EXPECT_EQ(sign_out.err, "shared sign-in: sign-out failed (no-vault)\n");
  EXPECT_EQ(shared_signin::read_signed_out_at(directory), 0);
  EXPECT_FALSE(std::filesystem::exists(directory / "device.lock"));
}

TEST_F(SigninModes, AnOptionOnlyCountsWrittenWholeAndExactly) {
  ASSERT_TRUE(store_shared_record(entry, valid_text));
  // Near misses of four kinds: other case, a value added, a longer name and no dashes. Taking one
  // of the first two for a sign-out would remove the record.
  for (const char* argument : {"--KOVEL-SIGNOUT", "--kovel-signout=1", "--kovel-signin-state-x", "kovel-signout"}) {
    const Finished finished = run_shell({argument});
    // The program starts normally, and without a display stops at once.
    EXPECT_NE(finished.exit_code, 0) << argument;
    // Searches the output for the modes' prefix instead of expecting it empty, since a normal
    // start that fails may print messages of its own.
    EXPECT_EQ(finished.out.find("shared sign-in"), std::string::npos) << argument;
    EXPECT_EQ(finished.err.find("shared sign-in"), std::string::npos) << argument;
    EXPECT_EQ(stored_text(), valid_text);
  }
}

}  // namespace
}  // namespace kovel::signin
