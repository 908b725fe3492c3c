// Collects the answers that calls give, from any thread, so tests can check
// that every call is answered exactly once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "shell/call.h"

namespace kovel::testing {

class Answers {
 public:
  // A call whose reply records under id.
  shell::Call call(std::string id, std::string command, shell::Payload payload,
                   std::optional<std::string> window = "main") {
    shell::Reply reply([this, id](shell::Answer answer) { record(id, std::move(answer)); });
    return shell::Call{std::move(command), std::move(payload), std::move(reply), window, window.value_or("")};
  }

  // Waits until count answers have arrived, or a few seconds have passed.
  bool wait_for(std::size_t count) {
    std::unique_lock hold(mutex_);
    return arrived_.wait_for(hold, std::chrono::seconds(10), [&] { return total_ >= count; });
  }

  // Waits until the call of that id has answered, or a few seconds have passed.
  bool wait_for_call(const std::string& id) {
    std::unique_lock hold(mutex_);
    return arrived_.wait_for(hold, std::chrono::seconds(10), [&] { return count_.contains(id); });
  }

  std::size_t total() const {
    std::lock_guard hold(mutex_);
    return total_;
  }
  std::size_t times_answered(const std::string& id) const {
    std::lock_guard hold(mutex_);
    return count_.contains(id) ? count_.at(id) : 0;
  }
  shell::Answer answer(const std::string& id) const {
    std::lock_guard hold(mutex_);
    return answers_.at(id);
  }

 private:
  void record(const std::string& id, shell::Answer answer) {
    {
      std::lock_guard hold(mutex_);
      ++count_[id];
      ++total_;
      answers_.insert_or_assign(id, std::move(answer));
    }
    arrived_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<std::string, std::size_t> count_;
  std::map<std::string, shell::Answer> answers_;
  std::size_t total_ = 0;
};

}  // namespace kovel::testing
