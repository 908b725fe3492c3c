/*
 * Serves canned answers on four POST paths and records each request they get. A handler records
 * the request and copies the answer for its path under the mutex, then waits and writes the
 * response without that lock, so a test can change answers or read requests meanwhile. Late heads
 * and stalled bodies wait on one condition variable; release() sets its flag for good, so requests
 * that come afterwards no longer wait.
 */
#include "e2e/signin_endpoints.h"

#include <httplib.h>

namespace kovel::e2e {

SigninEndpoints::SigninEndpoints() {
  for (const std::string path : {refresh_path, ticket_path, client_session_path, logout_path})
    answers_[path] = usual_answer(path);
}

EndpointAnswer SigninEndpoints::usual_answer(const std::string& path) {
  if (path == refresh_path)
    return {.body = R"({"token":"access-token-refreshed","refreshToken":"refresh-token-refreshed-0001"})"};
  if (path == ticket_path) return {.body = R"({"ticket":"ticket-0123456789abcdef"})"};
  if (path == client_session_path)
    return {.body = R"({"user":{"id":"user-1","name":"Test"},)"
                    R"("token":"access-token-session","refreshToken":"refresh-token-session-0001"})"};
  return {.body = "{}"};
}

void SigninEndpoints::install(httplib::Server& server) {
  for (const std::string path : {refresh_path, ticket_path, client_session_path, logout_path}) {
    server.Post(path, [this, path](const httplib::Request& request, httplib::Response& response) {
      EndpointAnswer answer;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back({path, request.body, request.get_header_value("User-Agent"),
                             request.get_header_value("Content-Type"), request.get_header_value("Authorization")});
        // Copied, because wait_for_release below takes the same non-recursive mutex, and because
        // answer() may replace the entry while this response is still being sent.
        answer = answers_[path];
      }
      wait_for_release(answer.head_delay);
      response.status = answer.status;
      for (const auto& [name, value] : answer.headers) response.set_header(name, value);
      if (!answer.stall_body) {
        response.set_content(answer.body, "application/json");
        return;
      }
      // The full size is announced but only half is written: for "{}" the client is promised 2
      // bytes and gets 1. Returning false after the wait breaks the response off.
      response.set_content_provider(answer.body.size(), "application/json",
                                    [this, body = answer.body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      sink.write(body.data(), body.size() / 2);
                                      wait_for_release(std::chrono::seconds(30));
                                      return false;
                                    });
    });
  }
}

void SigninEndpoints::answer(const std::string& path, EndpointAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<SigninRequest> SigninEndpoints::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void SigninEndpoints::release() {
  {
    std::lock_guard lock(mutex_);
    is_released_ = true;
  }
  released_.notify_all();
}

void SigninEndpoints::wait_for_release(std::chrono::milliseconds longest) {
  std::unique_lock lock(mutex_);
  // The predicate also covers a release that came before the wait began.
  released_.wait_for(lock, longest, [this] { return is_released_; });
}

}  // namespace kovel::e2e
