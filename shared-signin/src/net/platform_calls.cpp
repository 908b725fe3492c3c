/*
 * Sends each sign-in request as a JSON POST and turns the answer into typed fields or a
 * NetErrorKind. The three calls that need an answer go through post, which leaves the judging of
 * status and body to read_json_reply; they then pick their fields with string_member and give
 * BadReply when one is missing. The sign-out request goes straight to the client, since its answer
 * is not read.
 */
#include "shared-signin/src/net/platform_calls.h"

#include <optional>

#include "shared-signin/src/platform_origin.h"

namespace kovel::shared_signin {
namespace {

using nlohmann::json;

NetOutcome<json> post(const SigninHttpClient& client, std::string_view path, const json& body,
                      std::optional<std::string_view> bearer_token = std::nullopt) {
  auto reply = client.post_json(platform_origin() + std::string(path), body, bearer_token);
  if (!reply) return NetErrorKind::Unavailable;
  return read_json_reply(*reply);
}

// The member `key` of an object when it is a string.
const std::string* string_member(const json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  // The pointer aims into `value`, so callers copy the text out while their reply still lives.
  return found != value.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

NetOutcome<json> read_json_reply(HttpReply& reply) {
  const long status = reply.status();
  // These two must be picked out before the range test below, which would report them as
  // Unavailable.
  if (status == 401 || status == 403) return NetErrorKind::Rejected;
  if (status < 200 || status > 299) return NetErrorKind::Unavailable;
  const auto body = reply.read_body();
  if (!body) return NetErrorKind::BadReply;
  // With exceptions off, bad JSON comes back as a discarded value instead of being thrown.
  json value = json::parse(*body, nullptr, false);
  if (value.is_discarded()) return NetErrorKind::BadReply;
  return value;
}

NetOutcome<RefreshedTokens> refresh_tokens(const SigninHttpClient& client, std::string_view refresh_token) {
  const auto reply = post(client, "/api/auth/refresh", {{"refreshToken", std::string(refresh_token)}});
  if (!reply) return reply.error();
  const std::string* token = string_member(*reply, "token");
  const std::string* refreshed = string_member(*reply, "refreshToken");
  if (!token || !refreshed) return NetErrorKind::BadReply;
  return RefreshedTokens{*token, *refreshed};
}

NetOutcome<std::string> request_ticket(const SigninHttpClient& client, std::string_view access_token) {
  // Only here does a token travel as the bearer token; the other calls put theirs in the body.
  const auto reply = post(client, "/api/sso/ticket", {{"panel", "pemi-desktop"}}, access_token);
  if (!reply) return reply.error();
  const std::string* ticket = string_member(*reply, "ticket");
  if (!ticket || ticket->size() < 16) return NetErrorKind::BadReply;
  return *ticket;
}

NetOutcome<ClientSession> open_client_session(const SigninHttpClient& client, std::string_view ticket) {
  const auto reply = post(client, "/api/sso/client-session", {{"ticket", std::string(ticket)}});
  if (!reply) return reply.error();
  const auto user = reply->find("user");
  // A reply that is no object, or a `user` that is none, ends as a null `user_id` and so as
  // BadReply.
  const std::string* user_id = user != reply->end() ? string_member(*user, "id") : nullptr;
  const std::string* token = string_member(*reply, "token");
  const std::string* refresh_token = string_member(*reply, "refreshToken");
  if (!user_id || user_id->empty() || !token || !refresh_token) return NetErrorKind::BadReply;
  return ClientSession{*user_id, *token, *refresh_token};
}

void send_logout(const SigninHttpClient& client, std::string_view refresh_token) {
  [[maybe_unused]] const auto ignored = client.post_json(
      platform_origin() + "/api/auth/logout", {{"everywhere", true}, {"refreshToken", std::string(refresh_token)}});
}

}  // namespace kovel::shared_signin
