/*
 * Sends one POST over a libcurl multi handle and splits the wait in two, first for the answer's
 * head, then for its body. post_json fills a Transfer and drives it until the header callback
 * reports a final head; the HttpReply then owns that Transfer, and read_body drives it on to its
 * end. Both callbacks write into the Transfer, and they run only inside drive, on the caller's
 * thread. Between the two calls nothing moves the transfer forward.
 */
#include "shared-signin/src/net/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

namespace kovel::shared_signin {
namespace {

using Clock = std::chrono::steady_clock;

// A larger answer is no answer of the platform's sign-in endpoints.
constexpr std::size_t reply_body_limit = 1 << 20;

bool curl_ready() {
  // The static runs libcurl's global set-up once, even with several threads calling, and keeps a
  // failure for the life of the process.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised;
}

}  // namespace

struct HttpReply::Transfer {
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  std::chrono::milliseconds body_timeout{};
  long status = 0;
  bool head_complete = false;
  bool finished = false;
  // Means something only once finished is set; until then it holds its initial CURLE_OK.
  CURLcode result = CURLE_OK;
  std::string body;

  ~Transfer() {
    // The easy handle leaves the multi handle before either is cleaned up, and the header list
    // goes last because libcurl keeps a pointer to it rather than a copy.
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
  }

  // Runs the transfer until `done` holds, it ends, or the deadline passes;
  // false on the deadline or when the transfer cannot be driven.
  template <class Done>
  bool drive(Done done, Clock::time_point deadline) {
    while (true) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) return false;
      int queued = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        finished = true;
        result = message->data.result;
      }
      // An ended transfer gives true even if it failed or done never held, so callers check
      // head_complete or result afterwards.
      if (finished || done()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      // Returns early on activity, and in time for libcurl's own connect time-out.
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(left.count()), nullptr);
    }
  }
};

namespace {

using Transfer = HttpReply::Transfer;

std::size_t take_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // The blank line ends a head; an interim 1xx head is followed by another.
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // With a 103 head followed by a 200 head, the first blank line changes nothing and the second
    // records 200.
    if (status >= 200) {
      transfer.status = status;
      transfer.head_complete = true;
    }
  }
  return size * count;
}

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // Taking fewer bytes than offered makes libcurl end the transfer with a write error, so
  // read_body gives nothing rather than a cut body. With 1,048,000 bytes stored, a piece of 1,000
  // would pass 1,048,576 and is refused.
  if (transfer.body.size() + size * count > reply_body_limit) return 0;
  transfer.body.append(data, size * count);
  return size * count;
}

// Only a test build sends its requests through the loopback platform's
// proxy and trusts its certificate.
bool apply_test_network([[maybe_unused]] CURL* easy) {
#ifdef KOVEL_TEST_BUILD
  if (const char* proxy = std::getenv("KOVEL_TEST_PROXY"); proxy && *proxy) {
    if (curl_easy_setopt(easy, CURLOPT_PROXY, proxy) != CURLE_OK) return false;
  }
  if (const char* pem_file = std::getenv("KOVEL_TEST_CA"); pem_file && *pem_file) {
    if (curl_easy_setopt(easy, CURLOPT_CAINFO, pem_file) != CURLE_OK) return false;
  }
#endif
  return true;
}

bool prepare(Transfer& transfer, const std::string& url, const std::string& body, const HttpTimeouts& timeouts) {
  CURL* easy = transfer.easy;
  bool ok = true;
  // After the first failure ok stays false and the remaining options are skipped. The body is
  // copied, since the caller's string is gone before the transfer ends; its size is set first so
  // that the copy uses it. Without the CONNECT suppression, a proxy's own 200 head would pass for
  // the answer's.
  const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // Verbose output would carry tokens; it stays off.
  set(CURLOPT_VERBOSE, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, signin_user_agent.data());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  set(CURLOPT_HTTPHEADER, transfer.headers);
  set(CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  set(CURLOPT_COPYPOSTFIELDS, body.c_str());
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HEADERFUNCTION, take_header);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, take_body);
  set(CURLOPT_WRITEDATA, &transfer);
  return ok && apply_test_network(easy);
}

curl_slist* request_headers(std::optional<std::string_view> bearer_token) {
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  // No "Expect: 100-continue" round before a long token's body.
  if (headers) headers = curl_slist_append(headers, "Expect:");
  if (headers && bearer_token)
    headers = curl_slist_append(headers, fmt::format("Authorization: Bearer {}", *bearer_token).c_str());
  return headers;
}

}  // namespace

HttpReply::HttpReply(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpReply::~HttpReply() = default;
HttpReply::HttpReply(HttpReply&&) noexcept = default;
HttpReply& HttpReply::operator=(HttpReply&&) noexcept = default;

long HttpReply::status() const { return transfer_->status; }

std::optional<std::string> HttpReply::read_body() {
  Transfer& transfer = *transfer_;
  // Body bytes may already have arrived with the head; a transfer that finished then needs no
  // further wait.
  if (!transfer.finished && !transfer.drive([] { return false; }, Clock::now() + transfer.body_timeout))
    return std::nullopt;
  if (!transfer.finished || transfer.result != CURLE_OK) return std::nullopt;
  return std::move(transfer.body);
}

bool fits_in_header(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    // The unsigned cast keeps bytes from 0x80 up out of the control range where char is signed.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::optional<HttpReply> SigninHttpClient::post_json(const std::string& url, const nlohmann::json& body,
                                                     std::optional<std::string_view> bearer_token) const {
  if (bearer_token && !fits_in_header(*bearer_token)) return std::nullopt;
  if (!curl_ready()) return std::nullopt;
  auto transfer = std::make_unique<Transfer>();
  if (!transfer->multi || !transfer->easy) return std::nullopt;
  transfer->headers = request_headers(bearer_token);
  transfer->body_timeout = timeouts_.body;
  // Invalid UTF-8 in a string is replaced here; the default handler would throw.
  const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!transfer->headers || !prepare(*transfer, url, text, timeouts_)) return std::nullopt;
  if (curl_multi_add_handle(transfer->multi, transfer->easy) != CURLM_OK) return std::nullopt;

  Transfer& sending = *transfer;
  // The head's time includes connecting: 3 s spent on that leaves 5 of the default 8.
  if (!sending.drive([&] { return sending.head_complete; }, Clock::now() + timeouts_.head)) return std::nullopt;
  if (!sending.head_complete) return std::nullopt;
  // Moving the pointer leaves the Transfer at its address, which libcurl holds as callback data.
  return HttpReply(std::move(transfer));
}

SigninHttpClient signin_http_client() { return SigninHttpClient(HttpTimeouts{}); }

}  // namespace kovel::shared_signin
