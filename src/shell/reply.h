// The answer channel of one page call: it settles the page's promise once.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace kovel::shell {

struct Answer {
  bool ok;
  nlohmann::json value;  // the result, or the error text as a JSON string
};

class Reply {
 public:
  using Sink = std::function<void(Answer)>;

  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Reply& operator=(Reply&& other) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  // A call must never be dropped silently: an unanswered reply rejects.
  ~Reply();

  void resolve(nlohmann::json value) { settle({true, std::move(value)}); }
  void reject(std::string text) { settle({false, std::move(text)}); }
  bool answered() const { return sink_ == nullptr; }

 private:
  void settle(Answer answer);
  Sink sink_;
};

inline constexpr const char* unanswered_text = "the command ended without an answer";

}  // namespace kovel::shell
