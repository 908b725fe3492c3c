// What a second panel window's page answers when it reaches for the
// application's own page: it posts its findings to /intruder-answer, and the
// own page waits on /intruder-done until they have come.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace kovel::e2e {

class IntruderAnswer {
 public:
  void add_routes(httplib::Server& server) {
    server.Post("/intruder-answer", [this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard hold(mutex_);
      answer_ = nlohmann::json::parse(request.body, nullptr, false);
      arrived_.notify_all();
    });
    server.Get("/intruder-done", [this](const httplib::Request&, httplib::Response&) {
      std::unique_lock hold(mutex_);
      arrived_.wait_for(hold, std::chrono::seconds(15), [&] { return answer_.has_value(); });
    });
  }

  // The answer, or nothing when none came within a while.
  std::optional<nlohmann::json> wait() {
    std::unique_lock hold(mutex_);
    arrived_.wait_for(hold, std::chrono::seconds(20), [&] { return answer_.has_value(); });
    return answer_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<nlohmann::json> answer_;
};

}  // namespace kovel::e2e
