// The blocking HTTPS client of the sign-in calls, over libcurl: POST with a
// JSON body, separate time-outs for connecting, for the answer's head and
// for its body. TLS peers are always verified, redirects are never
// followed, and nothing of a request or its answer is ever logged.
#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kovel::shared_signin {

// A literal, so its data() ends in a NUL.
inline constexpr std::string_view signin_user_agent = "KovelDesktop-Signin/0.1.0";

struct HttpTimeouts {
  std::chrono::milliseconds connect{4000};
  std::chrono::milliseconds head{8000};  // from sending until the answer's status and headers
  std::chrono::milliseconds body{8000};  // for reading the body, counted from the start of the reading
};

// An answer whose head has arrived; its body is read only on request, and
// dropping the answer abandons the rest of the transfer.
class HttpReply {
 public:
  struct Transfer;
  explicit HttpReply(std::unique_ptr<Transfer> transfer);
  ~HttpReply();
  HttpReply(HttpReply&&) noexcept;
  HttpReply& operator=(HttpReply&&) noexcept;

  long status() const;
  // The whole body; nothing when it cannot be read within the body time-out.
  std::optional<std::string> read_body();

 private:
  std::unique_ptr<Transfer> transfer_;
};

// True when every byte may stand in a header value: no control byte.
bool fits_in_header(std::string_view value);

class SigninHttpClient {
 public:
  explicit SigninHttpClient(HttpTimeouts timeouts = {}) : timeouts_(timeouts) {}
  const HttpTimeouts& timeouts() const { return timeouts_; }

  // POSTs `body` as compact JSON to the https address `url`, with
  // "Authorization: Bearer <token>" when a token is given, and waits for the
  // answer's head. Nothing when the request cannot be sent (a token that
  // does not fit in a header included) or no head arrives in time.
  std::optional<HttpReply> post_json(const std::string& url, const nlohmann::json& body,
                                     std::optional<std::string_view> bearer_token = std::nullopt) const;

 private:
  HttpTimeouts timeouts_;
};

// A new client with the sign-in settings: 4 s to connect, 8 s for the
// head, 8 s for the body.
SigninHttpClient signin_http_client();

}  // namespace kovel::shared_signin
