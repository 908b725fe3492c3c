// The platform's sign-in endpoints: a refresh token for a fresh access
// token, an access token for a one-time ticket, a ticket for a client
// session, and the sign-out everywhere. Each call blocks its thread and
// answers its fields or why it failed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shared-signin/src/net/http_client.h"
#include "util/outcome.h"

namespace kovel::shared_signin {

enum class NetErrorKind {
  Rejected,     // HTTP 401 or 403
  Unavailable,  // not sent, no answer in time, or another status outside 200-299
  BadReply,     // 200-299, but the body is not JSON, late, or lacks a field
};

template <class T>
using NetOutcome = Outcome<T, NetErrorKind>;

// The body of a 2xx answer as JSON; the body of any other is never read.
NetOutcome<nlohmann::json> read_json_reply(HttpReply& reply);

struct RefreshedTokens {
  std::string token;  // the new access token
  std::string refresh_token;
};

struct ClientSession {
  std::string user_id;
  std::string token;
  std::string refresh_token;
};

NetOutcome<RefreshedTokens> refresh_tokens(const SigninHttpClient& client, std::string_view refresh_token);
// A ticket of at least 16 bytes. An access token that cannot stand in a
// header is Unavailable: nothing is sent.
NetOutcome<std::string> request_ticket(const SigninHttpClient& client, std::string_view access_token);
NetOutcome<ClientSession> open_client_session(const SigninHttpClient& client, std::string_view ticket);
// Ends every session of the refresh token; its answer and failure are ignored.
void send_logout(const SigninHttpClient& client, std::string_view refresh_token);

}  // namespace kovel::shared_signin
