// The sign-in commands on the test's keyring, where no call reaches the
// platform: the own-page check, the switch, the words given before any
// request, and removing a record that holds no token to end.
#include <gtest/gtest.h>

#include "shared-signin/src/signout_marker.h"
#include "shared-signin/src/vault.h"
#include "signin/child_process.h"
#include "signin/keyring_environment.h"
#include "signin/signin_command_calls.h"
#include "signin/signout_watch.h"
#include "util/url.h"

namespace kovel::signin {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using signin_test::BackgroundProcess;
using Requests = std::vector<std::string>;

// Passes decode_shared_record, so the commands see somebody signed in.
const std::string valid_text = R"({"v":1,"user_id":"user-1","refresh_token":"abcdefghijklmnop","updated_at":5})";

// The keyring entry is shared by all tests of this program, so it is emptied on both sides of each
// test. The shared directory needs no such care, because page brings a new temporary folder for
// each test.
class SigninCommands : public ::testing::Test {
 protected:
  // Deleting has to succeed when nothing is stored as well, as it does before the first test.
  void SetUp() override { ASSERT_TRUE(shared_signin::delete_shared_record(entry)); }
  void TearDown() override { ASSERT_TRUE(shared_signin::delete_shared_record(entry)); }

  // Reads the entry with secret-tool, a separate program, so the check does not lean on the vault
  // code that the commands use. No value means that nothing was found or that the tool failed.
  std::optional<std::string> stored_text() const {
    const auto found =
        signin_test::run_to_end({"secret-tool", "lookup", "service", entry.service, "account", entry.account}, {});
    return found && found->exit_code == 0 ? std::optional(found->out) : std::nullopt;
  }

  // Takes the lock from another process, as a second program would. The caller keeps the returned
  // pointer for as long as the lock should stay held; it is null when the program did not start.
  std::unique_ptr<BackgroundProcess> hold_lock(std::chrono::milliseconds how_long) const {
    auto holder =
        BackgroundProcess::start({KOVEL_LOCK_HOLDER, page.directory.string(), std::to_string(how_long.count())}, {});
    EXPECT_TRUE(holder) << holder.error();
    if (!holder) return nullptr;
    // Waiting for this line puts things in order: when the function returns, the lock is already
    // taken.
    EXPECT_EQ((*holder)->read_line(5s), "held");
    return std::move(*holder);
  }

  const shared_signin::VaultEntry entry = shared_signin::vault_entry();
  signin_test::SigninCommandCalls page;
};

TEST_F(SigninCommands, OnlyTheMainWindowOnAnHttpsPageOfTheStartHostPassesTheCheck) {
  // With a valid record stored, a command that got past the check would have something to report
  // or to remove.
  ASSERT_TRUE(store_shared_record(entry, valid_text));
  struct Caller {
    std::string window;
    std::string address;
  };
  const auto start = url::parse(page.own_page).value();
  // Each caller breaks one condition only: the window, the scheme, then the host.
  const Caller callers[] = {
      {"private-b", page.own_page},
      {"main", "http://" + std::string(start.hostname()) + "/app/media-video"},
      {"main", "https://elsewhere.example/app/media-video"},
  };
  const std::pair<const char*, json> commands[] = {
      {"kovel_signin_state", json::object()},
      {"kovel_signin_mint", {{"access", "access-token"}}},
      {"kovel_signin_share", {{"ticket", "ticket-0123456789abcdef"}}},
      {"kovel_signin_forget_here", json::object()},
  };
  for (const auto& [window, address] : callers) {
    ASSERT_TRUE(page.calls.backend().navigate(window, address));
    // Counted after the navigation above, which the backend records as a request too.
    const std::size_t requests = page.calls.backend().requests().size();
    for (const auto& [command, args] : commands) {
      EXPECT_EQ(page.call(command, args, window), page.refusal("no"))
          << command << " from " << window << " " << address;
      EXPECT_EQ(page.logged, "") << command;
    }
    EXPECT_EQ(page.calls.backend().requests().size(), requests) << "the window was left alone";
    // Puts the window back on the start page, so that the next caller again differs in one point
    // only.
    ASSERT_TRUE(page.calls.backend().navigate(window, page.own_page));
  }
  EXPECT_EQ(stored_text(), valid_text);
  EXPECT_EQ(shared_signin::read_signed_out_at(page.directory), 0);
}

TEST_F(SigninCommands, TheStateIsWhetherAValidRecordIsStored) {
  struct Case {
    std::optional<std::string> stored;
    bool signed_in;
  };
  const Case cases[] = {{valid_text, true}, {std::nullopt, false}, {"not a record", false}};
  // The order matters: the middle case removes the record of the first, and the last shows that a
  // stored text which does not decode means signed out and not an error.
  for (const auto& [stored, signed_in] : cases) {
    if (stored) {
      ASSERT_TRUE(store_shared_record(entry, *stored));
    } else {
      ASSERT_TRUE(shared_signin::delete_shared_record(entry));
    }
    EXPECT_EQ(page.call("kovel_signin_state"), json({{"signed_in", signed_in}})) << stored.value_or("none");
    EXPECT_EQ(page.logged, "");
  }
  EXPECT_FALSE(std::filesystem::exists(page.directory)) << "the state takes no lock";
}

TEST_F(SigninCommands, SwitchedOffNothingIsTouchedButForgetHereStillResetsThePage) {
  ASSERT_TRUE(store_shared_record(entry, valid_text));
  // White space around the 0 does not keep the switch from being off.
  const testing::ScopedEnvironment off({{"KOVEL_SHARED_SIGNIN", std::optional<std::string>(" 0\t")}});
  EXPECT_EQ(page.call("kovel_signin_state"), json({{"signed_in", false}}));
  EXPECT_EQ(page.call("kovel_signin_mint", {{"access", "access-token"}}), json(false));
  EXPECT_EQ(page.call("kovel_signin_share", {{"ticket", "ticket-0123456789abcdef"}}), json(false));
  EXPECT_EQ(page.call("kovel_signin_forget"), json(false));
  EXPECT_EQ(page.logged, "");
  // The arguments are checked even when the feature is off, so a call without access is an error
  // and not a plain false.
  EXPECT_EQ(page.call("kovel_signin_mint")["error"],
            "invalid args `access` for command `kovel_signin_mint`: "
            "command kovel_signin_mint missing required key access");

  const std::size_t before = page.calls.backend().requests().size();
  // The answer is false although the page is reset; what was done shows only in the log and in the
  // requests.
  EXPECT_EQ(page.call("kovel_signin_forget_here"), json(false));
  EXPECT_EQ(page.logged, "[kovel-signin] forget: this app clears its cookies now\n");
  const Requests requests = page.calls.backend().requests();
  // Only the requests since the count was taken are compared. The clearing has to come before the
  // navigation, so that the page loads without the old cookies.
  EXPECT_EQ(Requests(requests.begin() + before, requests.end()),
            (Requests{"main clear_browsing_data", "main navigate " + url::parse(page.own_page)->href()}));

  // The stored record stays, and without a directory there can be no marker for other programs to
  // see.
  EXPECT_EQ(stored_text(), valid_text);
  EXPECT_FALSE(std::filesystem::exists(page.directory));
}

TEST_F(SigninCommands, ABlankTokenOrTicketIsRefusedAtOnceWithoutTheLock) {
  // The lock stays held throughout the loop: three rounds of less than 1 second each fit well into
  // 8. A command that tried to take the lock would wait and miss the limit.
  const auto holder = hold_lock(8s);
  // The last text holds an ideographic space, so blank covers Unicode white space and not just
  // ASCII.
  for (const std::string blank : {"", " ", "\t\u3000\n"}) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(page.call("kovel_signin_mint", {{"access", blank}}), page.refusal("bad-token"));
    EXPECT_EQ(page.logged, "[kovel-signin] mint: bad-token\n");
    EXPECT_EQ(page.call("kovel_signin_share", {{"ticket", blank}}), page.refusal("bad-ticket"));
    // The share command writes its log lines under the word "adopt".
    EXPECT_EQ(page.logged, "[kovel-signin] adopt: bad-ticket\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "nobody waited for the lock";
  }
  // A value of the wrong type fails while the arguments are read, so the answer is that longer
  // text and not the word "bad-ticket".
  const json not_text = page.call("kovel_signin_share", {{"ticket", 5}});
  EXPECT_TRUE(
      not_text["error"].get<std::string>().starts_with("invalid args `ticket` for command `kovel_signin_share`"));
}

TEST_F(SigninCommands, AnotherProgramHoldingTheLockMakesThemBusyAfterThreeSeconds) {
  ASSERT_TRUE(store_shared_record(entry, valid_text));
  // 9 seconds outlast both calls, each of which has to give up in less than 4.
  const auto holder = hold_lock(9s);
  for (const std::pair<const char*, json>& call :
       {std::pair<const char*, json>{"kovel_signin_share", {{"ticket", "ticket-0123456789abcdef"}}},
        std::pair<const char*, json>{"kovel_signin_forget", json::object()}}) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(page.call(call.first, call.second), page.refusal("busy")) << call.first;
    const auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the command really waited for the lock, the upper one that it
    // tried only once.
    EXPECT_GE(waited, 3s);
    EXPECT_LT(waited, 4s);
  }
  // logged holds the lines of the latest call only, so this is what forget wrote.
  EXPECT_EQ(page.logged, "[kovel-signin] forget: busy\n");
  EXPECT_EQ(stored_text(), valid_text);
  // Without the lock, forget may neither remove the record nor advance the marker.
  EXPECT_EQ(shared_signin::read_signed_out_at(page.directory), 0);
}

TEST_F(SigninCommands, ForgetFromAnyAdmittedWindowRemovesWhatIsStoredAndAdvancesTheMarker) {
  struct Case {
    std::optional<std::string> stored;
    std::string window;
  };
  // Neither holds a token that the platform would have to end.
  const Case cases[] = {{std::nullopt, "main"}, {"{}", "private-b"}};
  // "private-b" is turned away by the commands of the first test but admitted to this one. The
  // text "{}" is no valid record, so the log says "no record", yet the entry is removed all the
  // same.
  for (const auto& [stored, window] : cases) {
    SCOPED_TRACE(window);
    if (stored) {
      ASSERT_TRUE(store_shared_record(entry, *stored));
    }
    const std::int64_t before = shared_signin::read_signed_out_at(page.directory);
    EXPECT_EQ(page.call("kovel_signin_forget", json::object(), window), json(false));
    EXPECT_EQ(page.logged, "[kovel-signin] forget: no record\n");
    EXPECT_EQ(stored_text(), std::nullopt);
    // Both rounds use the same directory, so the second has to go beyond the marker that the first
    // one wrote.
    EXPECT_GT(shared_signin::read_signed_out_at(page.directory), before);
    // Releasing the lock leaves no lock file behind.
    EXPECT_FALSE(std::filesystem::exists(page.directory / "device.lock"));
  }
  EXPECT_EQ(page.calls.backend().requests().size(), 2u) << "only the two navigations of the set-up";
}

TEST_F(SigninCommands, ForgetHereTakesItsOwnSignOutOverSoThatTheWatcherLeavesIt) {
  const std::size_t before = page.calls.backend().requests().size();
  EXPECT_EQ(page.call("kovel_signin_forget_here"), json(false));
  EXPECT_EQ(page.logged,
            "[kovel-signin] forget: no record\n"
            "[kovel-signin] forget: this app clears its cookies now\n");
  const std::int64_t marker = shared_signin::read_signed_out_at(page.directory);
  EXPECT_GT(marker, 0);
  // This equality is the hand-over: the marker just written is already noted as seen, so the
  // watcher finds nothing new in it.
  EXPECT_EQ(last_seen_signout.load(), marker);
  const Requests requests = page.calls.backend().requests();
  EXPECT_EQ(Requests(requests.begin() + before, requests.end()),
            (Requests{"main clear_browsing_data", "main navigate " + url::parse(page.own_page)->href()}));

  EXPECT_TRUE(check_signed_out_elsewhere(page.calls.backend(), page.own_page));
  EXPECT_EQ(page.calls.backend().requests().size(), requests.size()) << "the watcher did not act again";

  // A plain forget leaves the page to the watcher, which then acts.
  EXPECT_EQ(page.call("kovel_signin_forget"), json(false));
  EXPECT_EQ(page.calls.backend().requests().size(), requests.size());
  EXPECT_TRUE(check_signed_out_elsewhere(page.calls.backend(), page.own_page));
  // Two more requests: the clearing and the navigation, now made by the watcher.
  EXPECT_EQ(page.calls.backend().requests().size(), requests.size() + 2);
}

TEST_F(SigninCommands, ForgetHereWhoseClearingFailsSaysSoAndTheWatcherClearsAgain) {
  page.calls.backend().fail_clears("the disk is full");
  const std::size_t before = page.calls.backend().requests().size();
  EXPECT_EQ(page.call("kovel_signin_forget_here"), json(false));
  EXPECT_EQ(page.logged,
            "[kovel-signin] forget: no record\n"
            "[kovel-signin] forget: this app clears its cookies now\n"
            "[kovel-signin] clearing this app's cookies failed (the disk is full); trying again at the next check\n");
  // The navigation must be missing: a page loaded now would still have the old cookies.
  Requests requests = page.calls.backend().requests();
  EXPECT_EQ(Requests(requests.begin() + before, requests.end()), Requests{"main clear_browsing_data"})
      << "the sign-in wall waits for the cookies to go";

  // Lets clearing succeed again, so that the next check can make up for the failed one.
  page.calls.backend().fail_clears(std::nullopt);
  // No sign-out was added since the failure, so the watcher acts on the clearing still owed.
  EXPECT_TRUE(check_signed_out_elsewhere(page.calls.backend(), page.own_page));
  requests = page.calls.backend().requests();
  // The last two requests are the watcher's own; the failed attempt stands before them.
  EXPECT_EQ(Requests(requests.end() - 2, requests.end()),
            (Requests{"main clear_browsing_data", "main navigate " + url::parse(page.own_page)->href()}));
  EXPECT_TRUE(check_signed_out_elsewhere(page.calls.backend(), page.own_page));
  EXPECT_EQ(page.calls.backend().requests().size(), requests.size()) << "owed once, cleared once";
}

TEST_F(SigninCommands, AFolderThatFailsItsChecksIsBusyAndTheLogSaysWhichAndWhy) {
  // The folder is made beforehand, so that the command finds one with the wrong permissions
  // instead of making its own.
  ASSERT_TRUE(std::filesystem::create_directory(page.directory));
  std::filesystem::permissions(page.directory, std::filesystem::perms(0770));
  // The page gets the same word as for a lock held by another program; the folder and the reason
  // go to the log alone.
  EXPECT_EQ(page.call("kovel_signin_share", {{"ticket", "ticket-0123456789abcdef"}}), page.refusal("busy"));
  EXPECT_EQ(page.logged, "[kovel-signin] adopt: busy (the shared sign-in folder failed: " + page.directory.string() +
                             ": is writable by other users)\n");
}

}  // namespace
}  // namespace kovel::signin
