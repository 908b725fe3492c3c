// The platform's sign-in calls over real HTTPS against the loopback
// platform, through the test build's proxy and certificate.
#include <gtest/gtest.h>

#include "e2e/signin_platform.h"
#include "e2e/test_certificate.h"
#include "shared-signin/src/net/platform_calls.h"
#include "support/temporary_folder.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;
using shared_signin::NetErrorKind;
using shared_signin::SigninHttpClient;
using Clock = std::chrono::steady_clock;

class SigninCalls : public SigninPlatform {
 protected:
  // Short enough for the tests of the time-outs.
  const SigninHttpClient quick{{4s, 600ms, 600ms}};
  const SigninHttpClient client = shared_signin::signin_http_client();
};

TEST_F(SigninCalls, EachCallPostsItsJsonBodyAndTakesItsFields) {
  const auto refreshed = shared_signin::refresh_tokens(client, "refresh-token-old-0001");
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->token, "access-token-refreshed");
  EXPECT_EQ(refreshed->refresh_token, "refresh-token-refreshed-0001");

  const auto ticket = shared_signin::request_ticket(client, "access-token-refreshed");
  ASSERT_TRUE(ticket);
  EXPECT_EQ(*ticket, "ticket-0123456789abcdef");

  const auto session = shared_signin::open_client_session(client, "ticket-0123456789abcdef");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user_id, "user-1");
  EXPECT_EQ(session->token, "access-token-session");
  EXPECT_EQ(session->refresh_token, "refresh-token-session-0001");

  shared_signin::send_logout(client, "refresh-token-session-0001");

  const auto seen = endpoints.requests();
  ASSERT_EQ(seen.size(), 4u);
  const SigninRequest expected[] = {
      {refresh_path, R"({"refreshToken":"refresh-token-old-0001"})", "", "", ""},
      {ticket_path, R"({"panel":"pemi-desktop"})", "", "", "Bearer access-token-refreshed"},
      {client_session_path, R"({"ticket":"ticket-0123456789abcdef"})", "", "", ""},
      {logout_path, R"({"everywhere":true,"refreshToken":"refresh-token-session-0001"})", "", "", ""},
  };
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].path);
    EXPECT_EQ(seen[i].path, expected[i].path);
    EXPECT_EQ(seen[i].body, expected[i].body);
    EXPECT_EQ(seen[i].authorization, expected[i].authorization);
    EXPECT_EQ(seen[i].user_agent, "KovelDesktop-Signin/0.1.0");
    EXPECT_EQ(seen[i].content_type, "application/json");
  }
}

TEST_F(SigninCalls, TheStatusDecidesTheKindOfFailure) {
  struct Case {
    int status;
    std::string body;
    NetErrorKind kind;
  };
  const std::string good = R"({"token":"a","refreshToken":"b"})";
  const Case cases[] = {
      {401, good, NetErrorKind::Rejected},
      {403, good, NetErrorKind::Rejected},
      {404, good, NetErrorKind::Unavailable},
      {429, good, NetErrorKind::Unavailable},
      {500, good, NetErrorKind::Unavailable},
      {302, good, NetErrorKind::Unavailable},
      {204, "", NetErrorKind::BadReply},
      {200, "not json", NetErrorKind::BadReply},
      {200, good + "x", NetErrorKind::BadReply},
      {200, R"({"token":"a"})", NetErrorKind::BadReply},
      {200, R"({"token":1,"refreshToken":"b"})", NetErrorKind::BadReply},
      {200, R"(["a","b"])", NetErrorKind::BadReply},
  };
  for (const auto& [status, body, kind] : cases) {
    SCOPED_TRACE(status);
    SCOPED_TRACE(body);
    endpoints.answer(
        refresh_path,
        {.status = status, .body = body, .headers = {{"Location", "https://web.kovel.test/api/auth/refresh"}}});
    const auto refreshed = shared_signin::refresh_tokens(client, "refresh-token-old-0001");
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error(), kind);
  }
  EXPECT_EQ(endpoints.requests().size(), std::size(cases)) << "a redirect is never followed";

  endpoints.answer(refresh_path, {.body = R"({"token":"","refreshToken":""})"});
  const auto empty = shared_signin::refresh_tokens(client, "refresh-token-old-0001");
  ASSERT_TRUE(empty) << "empty strings are the caller's to judge";
  EXPECT_EQ(empty->token, "");
}

TEST_F(SigninCalls, TicketAndSessionRepliesNeedTheirFields) {
  struct Case {
    std::string body;
    bool ok;
  };
  const Case tickets[] = {
      {R"({"ticket":"0123456789abcdef"})", true},
      {R"({"ticket":"0123456789abcde"})", false},
      {R"({"ticket":1234567890123456789})", false},
      {R"({"other":"0123456789abcdef"})", false},
  };
  for (const auto& [body, ok] : tickets) {
    endpoints.answer(ticket_path, {.body = body});
    const auto ticket = shared_signin::request_ticket(client, "access");
    EXPECT_EQ(bool(ticket), ok) << body;
    if (!ticket) {
      EXPECT_EQ(ticket.error(), NetErrorKind::BadReply) << body;
    }
  }
  const Case sessions[] = {
      {R"({"user":{"id":"u"},"token":"","refreshToken":""})", true},
      {R"({"user":{"id":"u"},"token":"t"})", false},
      {R"({"user":"u","token":"t","refreshToken":"r"})", false},
      {R"({"user":{"id":7},"token":"t","refreshToken":"r"})", false},
      {R"({"user":{"id":""},"token":"t","refreshToken":"r"})", false},
      {R"({"user":{},"token":"t","refreshToken":"r"})", false},
  };
  for (const auto& [body, ok] : sessions) {
    endpoints.answer(client_session_path, {.body = body});
    const auto session = shared_signin::open_client_session(client, "ticket");
    EXPECT_EQ(bool(session), ok) << body;
    if (!session) {
      EXPECT_EQ(session.error(), NetErrorKind::BadReply) << body;
    }
  }
}

TEST_F(SigninCalls, AnAccessTokenThatCannotStandInAHeaderIsNeverSent) {
  const std::string tokens[] = {"access\nX-Injected: yes", "access\r", std::string("access\0x", 8)};
  for (const auto& token : tokens) {
    const auto ticket = shared_signin::request_ticket(client, token);
    ASSERT_FALSE(ticket);
    EXPECT_EQ(ticket.error(), NetErrorKind::Unavailable);
  }
  EXPECT_TRUE(endpoints.requests().empty());
}

TEST_F(SigninCalls, TheHeadAndTheBodyEachHaveTheirTimeOut) {
  struct Case {
    const char* what;
    EndpointAnswer answer;
    std::optional<NetErrorKind> kind;
    std::chrono::milliseconds at_least, below;
  };
  const std::string good = R"({"token":"a","refreshToken":"b"})";
  const Case cases[] = {
      {"a head within its time", {.body = good, .head_delay = 200ms}, std::nullopt, 200ms, 600ms},
      {"a late head", {.body = good, .head_delay = 5s}, NetErrorKind::Unavailable, 600ms, 1500ms},
      {"a stalled body", {.body = good, .stall_body = true}, NetErrorKind::BadReply, 600ms, 1500ms},
      // A refusal's body is never read, so its stall costs nothing.
      {"a refusal with a stalled body",
       {.status = 401, .body = good, .stall_body = true},
       NetErrorKind::Rejected,
       0ms,
       500ms},
      {"a failure with a stalled body",
       {.status = 503, .body = good, .stall_body = true},
       NetErrorKind::Unavailable,
       0ms,
       500ms},
  };
  for (const auto& [what, answer, kind, at_least, below] : cases) {
    SCOPED_TRACE(what);
    endpoints.answer(refresh_path, answer);
    const auto start = Clock::now();
    const auto refreshed = shared_signin::refresh_tokens(quick, "refresh-token-old-0001");
    const auto took = Clock::now() - start;
    EXPECT_EQ(refreshed ? std::nullopt : std::optional(refreshed.error()), kind);
    // libcurl keeps time by a clock of its own, which may run a little apart.
    EXPECT_GE(took, at_least - 10ms);
    EXPECT_LT(took, below);
  }
}

TEST_F(SigninCalls, NoConnectionOrAnUntrustedCertificateIsUnavailable) {
  testing::TemporaryFolder folder("kovel-other-ca-");
  const auto other = make_test_certificate(folder.path());
  ASSERT_TRUE(other) << other.error();
  const std::map<std::string, std::optional<std::string>> settings[] = {
      {{"KOVEL_TEST_PROXY", closed_port_address()}},
      {{"KOVEL_TEST_CA", other->certificate.string()}},
      {{"KOVEL_TEST_CA", std::nullopt}},  // the system's authorities do not know the test platform
  };
  for (const auto& setting : settings) {
    const testing::ScopedEnvironment changed(setting);
    const auto start = Clock::now();
    const auto refreshed = shared_signin::refresh_tokens(client, "refresh-token-old-0001");
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error(), NetErrorKind::Unavailable);
    EXPECT_LT(Clock::now() - start, 3s);
  }
  EXPECT_TRUE(endpoints.requests().empty());
}

}  // namespace
}  // namespace kovel::e2e
