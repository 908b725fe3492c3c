// The sign-in commands and the start-up hand-off against the loopback
// platform, on the test's keyring: what each sends, what it stores, and
// what every failure leaves behind.
#include <gtest/gtest.h>

#include "e2e/signin_platform.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/shared_record.h"
#include "shared-signin/src/signout_marker.h"
#include "shared-signin/src/url/handoff_address.h"
#include "shared-signin/src/vault.h"
#include "signin/child_process.h"
#include "signin/directory_files.h"
#include "signin/signin_command_calls.h"
#include "signin/startup_handoff.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string stored_text =
    R"({"v":1,"user_id":"user-1","refresh_token":"refresh-token-stored-0001","updated_at":5})";

class SigninOnline : public SigninPlatform {
 protected:
  void SetUp() override {
    SigninPlatform::SetUp();
    ASSERT_TRUE(shared_signin::store_shared_record(entry, stored_text));
  }
  void TearDown() override {
    ASSERT_TRUE(shared_signin::delete_shared_record(entry));
    SigninPlatform::TearDown();
  }

  std::optional<shared_signin::SharedRecord> stored() const { return shared_signin::read_shared_record(entry).value(); }
  std::optional<std::string> raw_stored() const {
    const auto found =
        signin_test::run_to_end({"secret-tool", "lookup", "service", entry.service, "account", entry.account}, {});
    return found && found->exit_code == 0 ? std::optional(found->out) : std::nullopt;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> seen;
    for (const auto& request : endpoints.requests()) seen.push_back(request.path);
    return seen;
  }

  const shared_signin::VaultEntry entry = shared_signin::vault_entry();
  signin_test::SigninCommandCalls page;
};

TEST_F(SigninOnline, MintAndShareStoreTheClientSessionsRecord) {
  EXPECT_EQ(page.call("kovel_signin_mint", {{"access", "access-token-page"}}), json(true));
  EXPECT_EQ(page.logged, "[kovel-signin] mint: shared record written\n");
  auto seen = endpoints.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, ticket_path);
  EXPECT_EQ(seen[0].authorization, "Bearer access-token-page");
  EXPECT_EQ(seen[1].path, client_session_path);
  EXPECT_EQ(seen[1].body, R"({"ticket":"ticket-0123456789abcdef"})");
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->user_id, "user-1");
  EXPECT_EQ(stored()->refresh_token, "refresh-token-session-0001");
  EXPECT_EQ(raw_stored(), shared_signin::serialize_shared_record(*stored()));
  EXPECT_FALSE(std::filesystem::exists(page.directory / "device.lock"));

  ASSERT_TRUE(shared_signin::store_shared_record(entry, stored_text));
  // The ticket goes out as the page gave it, untrimmed.
  EXPECT_EQ(page.call("kovel_signin_share", {{"ticket", " ticket-from-page-0001"}}), json(true));
  EXPECT_EQ(page.logged, "[kovel-signin] adopt: shared record written\n");
  seen = endpoints.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].path, client_session_path);
  EXPECT_EQ(seen[2].body, R"({"ticket":" ticket-from-page-0001"})");
  EXPECT_EQ(stored()->refresh_token, "refresh-token-session-0001");
  EXPECT_EQ(page.call("kovel_signin_state"), json({{"signed_in", true}}));
}

TEST_F(SigninOnline, AFailedMintOrShareAnswersItsWordAndLeavesTheRecord) {
  struct Case {
    std::string what;
    std::string command;
    std::string argument;
    std::string path;
    EndpointAnswer answer;
    std::string word;
  };
  const std::string long_id(65, 'u');
  const Case cases[] = {
      {"ticket refused",
       "kovel_signin_mint",
       "access-token-page",
       ticket_path,
       {.status = 401, .body = "{}"},
       "refused"},
      {"ticket forbidden", "kovel_signin_mint", "access-token-page", ticket_path, {.status = 403}, "refused"},
      {"ticket failing", "kovel_signin_mint", "access-token-page", ticket_path, {.status = 500}, "unavailable"},
      {"ticket not json", "kovel_signin_mint", "access-token-page", ticket_path, {.body = "ticket"}, "bad-reply"},
      {"session refused", "kovel_signin_mint", "access-token-page", client_session_path, {.status = 401}, "refused"},
      {"token with a line break", "kovel_signin_mint", "access\ntoken", ticket_path, {}, "unavailable"},
      {"user id too long",
       "kovel_signin_share",
       "ticket-from-page-0001",
       client_session_path,
       {.body = R"({"user":{"id":")" + long_id + R"("},"token":"t","refreshToken":"refresh-token-session-0001"})"},
       "no-vault"},
      {"refresh token too short",
       "kovel_signin_share",
       "ticket-from-page-0001",
       client_session_path,
       {.body = R"({"user":{"id":"user-1"},"token":"t","refreshToken":"short"})"},
       "no-vault"},
      {"session without fields",
       "kovel_signin_share",
       "ticket-from-page-0001",
       client_session_path,
       {.body = "{}"},
       "bad-reply"},
  };
  const std::string key_of[] = {"access", "ticket"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    endpoints.answer(c.path, c.answer);
    const std::string key = c.command == "kovel_signin_mint" ? key_of[0] : key_of[1];
    EXPECT_EQ(page.call(c.command, {{key, c.argument}}), page.refusal(c.word));
    const std::string operation = c.command == "kovel_signin_mint" ? "mint" : "adopt";
    EXPECT_EQ(page.logged, "[kovel-signin] " + operation + ": " + c.word + "\n");
    EXPECT_EQ(raw_stored(), stored_text);
    EXPECT_FALSE(std::filesystem::exists(page.directory / "device.lock"));
    endpoints.answer(c.path, SigninEndpoints::usual_answer(c.path));
  }
  for (const auto& request : endpoints.requests())
    EXPECT_EQ(request.authorization.find('\n'), std::string::npos) << "a token with a line break went out";

  const testing::ScopedEnvironment unreachable({{"KOVEL_TEST_PROXY", closed_port_address()}});
  EXPECT_EQ(page.call("kovel_signin_share", {{"ticket", "ticket-from-page-0001"}}), page.refusal("unavailable"));
  EXPECT_EQ(raw_stored(), stored_text);
}

TEST_F(SigninOnline, ForgetEndsTheStoredTokensSessionsAndRemovesTheRecord) {
  EXPECT_EQ(page.call("kovel_signin_forget", json::object(), "private-b"), json(true));
  EXPECT_EQ(page.logged, "[kovel-signin] forget: record removed\n");
  const auto seen = endpoints.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, logout_path);
  EXPECT_EQ(seen[0].body, R"({"everywhere":true,"refreshToken":"refresh-token-stored-0001"})");
  EXPECT_EQ(raw_stored(), std::nullopt);
  EXPECT_GT(shared_signin::read_signed_out_at(page.directory), 0);
}

class StartupHandoff : public SigninOnline {
 protected:
  // The hand-off with its one log line.
  std::string hand_off(std::string_view start_address) {
    ::testing::internal::CaptureStderr();
    std::string address = signin::startup_handoff(start_address);
    logged = ::testing::internal::GetCapturedStderr();
    return address;
  }

  const std::string start = "https://web.kovel.test/app/media-video?standalone=1&x=%C3%A9";
  std::string logged;
};

TEST_F(StartupHandoff, RefreshesTheRecordAndOpensTheTicketHandOffToTheStartPath) {
  ASSERT_TRUE(std::filesystem::create_directory(page.directory));
  signin_test::write_file(page.directory / "signed-out-at", "1234");

  EXPECT_EQ(hand_off(start),
            shared_signin::session_handoff_url("ticket-0123456789abcdef", "/app/media-video?standalone=1&x=%C3%A9"));
  EXPECT_EQ(logged, "[kovel-signin] start: shared session \u2192 ticket hand-off\n");
  EXPECT_EQ(signin::last_seen_signout.load(), 1234);
  EXPECT_EQ(paths(), (std::vector<std::string>{refresh_path, ticket_path}));
  EXPECT_EQ(endpoints.requests()[0].body, R"({"refreshToken":"refresh-token-stored-0001"})");
  EXPECT_EQ(endpoints.requests()[1].authorization, "Bearer access-token-refreshed");
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->user_id, "user-1");
  EXPECT_EQ(stored()->refresh_token, "refresh-token-refreshed-0001");
  EXPECT_GT(stored()->updated_at, 5);
  EXPECT_FALSE(std::filesystem::exists(page.directory / "device.lock"));
}

TEST_F(StartupHandoff, EveryFailureOpensTheStartAddressAndNamesItsReason) {
  struct Case {
    std::string what;
    std::string path;
    EndpointAnswer answer;
    std::string word;
    std::optional<std::string> refresh_token_after;  // none: the record is gone
  };
  const std::string old_token = "refresh-token-stored-0001";
  const std::string new_token = "refresh-token-refreshed-0001";
  const Case cases[] = {
      {"refresh refused", refresh_path, {.status = 401}, "refused", std::nullopt},
      {"refresh forbidden", refresh_path, {.status = 403}, "refused", std::nullopt},
      {"refresh failing", refresh_path, {.status = 500}, "offline", old_token},
      {"refresh not json", refresh_path, {.body = "<html>"}, "offline", old_token},
      {"refresh without its token",
       refresh_path,
       {.body = R"({"refreshToken":"refresh-token-new-00001"})"},
       "offline",
       old_token},
      {"refreshed token too short",
       refresh_path,
       {.body = R"({"token":"a","refreshToken":"short"})"},
       "no-vault",
       old_token},
      {"ticket refused", ticket_path, {.status = 401}, "refused", std::nullopt},
      {"ticket failing", ticket_path, {.status = 502}, "offline", new_token},
      {"ticket missing", ticket_path, {.body = "{}"}, "offline", new_token},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(shared_signin::store_shared_record(entry, stored_text));
    endpoints.answer(c.path, c.answer);
    EXPECT_EQ(hand_off(start), start);
    EXPECT_EQ(logged, "[kovel-signin] start: own sign-in (" + c.word + ")\n");
    const auto after = stored();
    EXPECT_EQ(after ? std::optional(after->refresh_token) : std::nullopt, c.refresh_token_after);
    EXPECT_FALSE(std::filesystem::exists(page.directory / "device.lock"));
    endpoints.answer(c.path, SigninEndpoints::usual_answer(c.path));
  }

  ASSERT_TRUE(shared_signin::delete_shared_record(entry));
  const std::size_t requests = endpoints.requests().size();
  EXPECT_EQ(hand_off(start), start);
  EXPECT_EQ(logged, "[kovel-signin] start: own sign-in (no-record)\n");
  EXPECT_EQ(endpoints.requests().size(), requests);
  EXPECT_EQ(signin::last_seen_signout.load(), 0) << "no marker reads as 0";
}

TEST_F(StartupHandoff, GivesUpBusyWhenAnotherProgramHoldsTheLock) {
  auto holder = signin_test::BackgroundProcess::start({KOVEL_LOCK_HOLDER, page.directory.string(), "8000"}, {});
  ASSERT_TRUE(holder) << holder.error();
  ASSERT_EQ((*holder)->read_line(5s), "held");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(hand_off(start), start);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(logged, "[kovel-signin] start: own sign-in (busy)\n");
  EXPECT_GE(waited, 3s);
  EXPECT_LT(waited, 4s);
  EXPECT_TRUE(endpoints.requests().empty());
  EXPECT_EQ(raw_stored(), stored_text);
}

TEST_F(StartupHandoff, SwitchedOffItReadsNothing) {
  ASSERT_TRUE(std::filesystem::create_directory(page.directory));
  signin_test::write_file(page.directory / "signed-out-at", "99");
  const testing::ScopedEnvironment off({{"KOVEL_SHARED_SIGNIN", std::optional<std::string>("0 ")}});
  EXPECT_EQ(hand_off(start), start);
  EXPECT_EQ(logged, "[kovel-signin] start: off\n");
  EXPECT_EQ(signin::last_seen_signout.load(), 0);
  EXPECT_TRUE(endpoints.requests().empty());
  EXPECT_EQ(raw_stored(), stored_text);
}

}  // namespace
}  // namespace kovel::e2e
