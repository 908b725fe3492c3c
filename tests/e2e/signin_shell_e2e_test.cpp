// The shared sign-in in the real shell on the private desktop, against the
// loopback platform: the start-up hand-off opening the main window signed
// in, giving up while another program holds the lock, and a sign-out made
// by another program reaching this one's main window.
#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "e2e/platform_server.h"
#include "e2e/shell_process.h"
#include "e2e/signin_endpoints.h"
#include "shared-signin/src/vault.h"
#include "signin/child_process.h"
#include "support/temporary_folder.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The shell is launched with this path, and the hand-off has to bring it back as next.
constexpr const char* app_path = "/signin/app";
constexpr const char* session_cookie = "kovel_session";

// A load of the app page, as the platform saw it.
struct Visit {
  bool signed_in;  // it came with the session cookie
  Clock::time_point at;
};

// One request to the session page, with its query parameters as they came.
struct HandOff {
  std::string ticket;
  std::string next;
};

// The platform's side: the sign-in endpoints, the session hand-off page that
// signs the browser in with a cookie and goes on to next, and the app page,
// which shows the sign-in wall to a browser without that cookie.
class SigninSite {
 public:
  void install(httplib::Server& server) {
    endpoints.install(server);
    server.Get("/api/sso/session", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard hold(mutex_);
        // Recorded before the redirect is sent, so a test that has seen the app page load that
        // follows can read the hand-off without waiting.
        hand_offs_.push_back({request.get_param_value("ticket"), request.get_param_value("next")});
      }
      // The cookie is not HttpOnly, so the app page can report it through document.cookie. Secure
      // fits the https address that launch() opens.
      response.set_header("Set-Cookie", fmt::format("{}=1; Path=/; Secure", session_cookie));
      response.set_redirect(request.get_param_value("next"));
    });
    server.Get(app_path, [this](const httplib::Request& request, httplib::Response& response) {
      // A request without a Cookie header yields an empty string, in which nothing is found, and
      // counts as not signed in.
      const bool signed_in = request.get_header_value("Cookie").find(session_cookie) != std::string::npos;
      {
        std::lock_guard hold(mutex_);
        visits_.push_back({signed_in, Clock::now()});
      }
      changed_.notify_all();
      // Keeps the browser from showing a stored copy, so that each load of the page reaches this
      // handler and counts as a visit.
      response.set_header("Cache-Control", "no-store");
      response.set_content(app_page(signed_in), "text/html");
    });
  }

  std::vector<HandOff> hand_offs() const {
    std::lock_guard hold(mutex_);
    return hand_offs_;
  }
  std::vector<Visit> visits() const {
    std::lock_guard hold(mutex_);
    return visits_;
  }
  // The first visit after the first `skip` that matches.
  std::optional<Visit> wait_for_visit(std::size_t skip, bool signed_in, std::chrono::milliseconds timeout) {
    std::unique_lock hold(mutex_);
    std::optional<Visit> found;
    // With skip 1 and visits that were signed in, signed in and not, a search for signed_in false
    // starts at index 1, passes over it and returns index 2. Visits made before the call count
    // too, so a timeout of 0 just looks at what is there.
    changed_.wait_for(hold, timeout, [&] {
      for (std::size_t i = skip; i < visits_.size(); ++i) {
        if (visits_[i].signed_in != signed_in) continue;
        found = visits_[i];
        return true;
      }
      return false;
    });
    return found;
  }

  SigninEndpoints endpoints;

 private:
  static std::string app_page(bool signed_in) {
    // The doubled braces come out of fmt as single ones; the two plain pairs take the heading and
    // the name of the result. Tests wait for that name, "signed-in" or "wall", through the
    // server's wait_for_result and get the page's cookies as its value.
    return fmt::format(R"(<!doctype html>
<meta charset="utf-8">
<meta name="kovel-splash" content="manual">
<title>app</title>
<script src="/scenario.js"></script>
<h1>{}</h1>
<script>
  settle('kovel_app_ready', {{}}).then(() => report('{}', document.cookie));
</script>
)",
                       signed_in ? "signed in" : "sign-in wall", signed_in ? "signed-in" : "wall");
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HandOff> hand_offs_;
  std::vector<Visit> visits_;
};

class SigninShell : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = PlatformServer::start(KOVEL_E2E_PAGES, [this](httplib::Server& routes) { site.install(routes); });
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
    // A record left over from an earlier run would sign the shell in, so it is removed before each
    // test as well as after it.
    ASSERT_TRUE(shared_signin::delete_shared_record(entry));
  }
  void TearDown() override {
    // Handlers still waiting in a late head or a stalled body are let go first, since the server
    // cannot stop while they wait. The shell ends before the platform it talks to.
    site.endpoints.release();
    shell.reset();
    server.reset();
    ASSERT_TRUE(shared_signin::delete_shared_record(entry));
  }

  EnvironmentChanges environment() const {
    EnvironmentChanges changes{{"LANG", "en_US.UTF-8"},
                               {"LANGUAGE", std::nullopt},
                               {"LC_ALL", std::nullopt},
                               {"LC_MESSAGES", std::nullopt},
                               {"KOVEL_SIGNIN_DIR", directory.string()}};
    // Written last, so the server's variables replace entries of the same name above. The server
    // must have been started before this is called.
    for (const auto& [name, value] : server->shell_environment()) changes[name] = value;
    return changes;
  }

  void launch() {
    auto started =
        ShellProcess::start(KOVEL_SHELL_BINARY, {std::string("https://web.kovel.test") + app_path}, environment());
    ASSERT_TRUE(started) << started.error();
    shell = std::move(*started);
  }

  void store_record() const {
    ASSERT_TRUE(shared_signin::store_shared_record(
        entry, R"({"v":1,"user_id":"user-1","refresh_token":"refresh-token-stored-0001","updated_at":5})"));
  }

  std::optional<std::vector<std::string>> wait_for_signin_line(const std::string& message,
                                                               std::chrono::milliseconds timeout) {
    // The message is part of a regular expression, so callers escape its special characters:
    // "\\(busy\\)" matches the parentheses, while "(busy)" would be a group that matches only the
    // word.
    return shell->wait_for_line(std::regex("\\[kovel-signin\\] " + message), timeout);
  }

  const shared_signin::VaultEntry entry = shared_signin::vault_entry();
  testing::TemporaryFolder temporary{"kovel-signin-test-"};
  const std::filesystem::path directory = temporary / "shared";
  SigninSite site;  // outlives the server, whose handlers use it
  std::unique_ptr<PlatformServer> server;
  std::unique_ptr<ShellProcess> shell;
};

TEST_F(SigninShell, AStoredRecordOpensTheMainWindowSignedInThroughTheHandOff) {
  store_record();
  launch();
  ASSERT_TRUE(wait_for_signin_line("start: shared session \u2192 ticket hand-off", 20s));
  // This wait comes before hand_offs() is read, because the start-up line alone does not tell that
  // the browser has been through the session page.
  ASSERT_TRUE(site.wait_for_visit(0, true, 20s)) << "the app page never loaded signed in";
  const auto hand_offs = site.hand_offs();
  ASSERT_EQ(hand_offs.size(), 1u);
  // The ticket endpoint's usual answer, so the ticket came from the platform and went on to the
  // session page unchanged.
  EXPECT_EQ(hand_offs[0].ticket, "ticket-0123456789abcdef");
  EXPECT_EQ(hand_offs[0].next, app_path);
  const auto reported = server->wait_for_result("signed-in", 20s);
  ASSERT_TRUE(reported);
  EXPECT_EQ(*reported, std::string(session_cookie) + "=1");
  // The refresh endpoint's usual answer carries a new refresh token, and the record must now hold
  // it instead of the stored one.
  EXPECT_EQ(shared_signin::read_shared_record(entry).value()->refresh_token, "refresh-token-refreshed-0001");
}

TEST_F(SigninShell, WhileAnotherProgramHoldsTheLockItGivesUpBusyAndOpensTheStartAddress) {
  store_record();
  auto holder = signin_test::BackgroundProcess::start({KOVEL_LOCK_HOLDER, directory.string(), "9000"}, {});
  ASSERT_TRUE(holder) << holder.error();
  // The shell may start only once the lock is taken; without waiting for this line the two
  // programs would race for it.
  ASSERT_EQ((*holder)->read_line(5s), "held");
  // Taken before the launch, so the bounds of 3 and 5 seconds below include the time the shell
  // needs to start.
  const auto started = Clock::now();
  launch();
  ASSERT_TRUE(wait_for_signin_line("start: own sign-in \\(busy\\)", 10s));
  const auto waited = Clock::now() - started;
  EXPECT_GE(waited, 3s);
  EXPECT_LT(waited, 5s);
  ASSERT_TRUE(server->wait_for_result("wall", 20s)) << "the app page never loaded";
  EXPECT_TRUE(site.hand_offs().empty());
  // Not one sign-in request: the shell gave up before it turned to the platform, and did not use
  // the refresh token without the lock.
  EXPECT_TRUE(site.endpoints.requests().empty());
}

TEST_F(SigninShell, ASignOutByAnotherProgramShowsTheSignInWallWithinTwoSeconds) {
  store_record();
  launch();
  ASSERT_TRUE(server->wait_for_result("signed-in", 20s));
  // Loads up to here belong to the signed-in start; passed as skip, this count keeps them out of
  // the searches below.
  const std::size_t visits = site.visits().size();

  // The same environment as the running shell's, so both programs use the same KOVEL_SIGNIN_DIR.
  auto signed_out = signin_test::run_to_end({KOVEL_SHELL_BINARY, "--kovel-signout"}, environment());
  const auto finished = Clock::now();
  ASSERT_TRUE(signed_out) << signed_out.error();
  EXPECT_EQ(signed_out->out, "shared sign-in: signed out (record removed)\n");

  const auto wall = site.wait_for_visit(visits, false, 5s);
  ASSERT_TRUE(wall) << "the main window never showed the sign-in wall; it loaded the app "
                    << site.visits().size() - visits << " more times signed in";
  // The shell may react before the other program has ended. A visit 100 ms before finished gives
  // -100 ms, which passes as well.
  EXPECT_LT(wall->at - finished, 2s);
  EXPECT_TRUE(
      wait_for_signin_line("signed out elsewhere: clearing this app's cookies and showing the sign-in wall", 1s));
  const auto reported = server->wait_for_result("wall", 10s);
  ASSERT_TRUE(reported);
  EXPECT_EQ(*reported, "") << "the cookie survived";
  // Looks only at the visits made so far: after the sign-out none may have come with the cookie.
  EXPECT_EQ(site.wait_for_visit(visits, true, 0ms), std::nullopt) << "reloaded signed in";
}

TEST_F(SigninShell, ARecordAnotherToolStoredIsRenewedInPlaceAndTheSignOutSendsTheNewToken) {
  const std::string planted =
      R"({"v":1,"user_id":"user-1","refresh_token":"refresh-token-stored-0001","updated_at":5})";
  // sh takes the first argument after the script as $0, the record, and the next as $1, the
  // service. Passed this way the JSON needs no quoting, and printf %s adds no newline to the
  // secret.
  const auto stored = signin_test::run_to_end(
      {"sh", "-c", "printf %s \"$0\" | secret-tool store --label=other service \"$1\" account shared", planted,
       entry.service},
      {});
  ASSERT_TRUE(stored && stored->exit_code == 0);
  launch();
  ASSERT_TRUE(server->wait_for_result("signed-in", 20s));

  const auto listed = signin_test::run_to_end(
      {"secret-tool", "search", "--all", "--unlock", "service", entry.service, "account", "shared"}, {});
  ASSERT_TRUE(listed);
  // Joined, so that the checks do not depend on which stream the tool prints a line to.
  const std::string items = listed->out + listed->err;
  // secret-tool heads each item with its path in square brackets and the record has no bracket of
  // its own, so one '[' means one item. A second would mean that the shell stored its record
  // beside the planted one.
  EXPECT_EQ(std::count(items.begin(), items.end(), '['), 1) << items;
  EXPECT_NE(items.find("refresh-token-refreshed-0001"), std::string::npos) << items;
  const auto looked_up =
      signin_test::run_to_end({"secret-tool", "lookup", "service", entry.service, "account", "shared"}, {});
  ASSERT_TRUE(looked_up);
  EXPECT_NE(looked_up->out.find("refresh-token-refreshed-0001"), std::string::npos);

  const auto signed_out = signin_test::run_to_end({KOVEL_SHELL_BINARY, "--kovel-signout"}, environment());
  ASSERT_TRUE(signed_out) << signed_out.error();
  std::vector<std::string> logout_bodies;
  // The start-up's own requests are recorded here too, so only those to the logout path are kept.
  for (const SigninRequest& request : site.endpoints.requests())
    if (request.path == logout_path) logout_bodies.push_back(request.body);
  ASSERT_EQ(logout_bodies.size(), 1u);
  EXPECT_NE(logout_bodies[0].find("refresh-token-refreshed-0001"), std::string::npos) << logout_bodies[0];
}

}  // namespace
}  // namespace kovel::e2e
