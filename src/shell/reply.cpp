#include "shell/reply.h"

namespace kovel::shell {

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    if (!answered()) reject(unanswered_text);
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Reply::~Reply() {
  if (!answered()) reject(unanswered_text);
}

void Reply::settle(Answer answer) {
  if (answered()) return;
  Sink sink = std::exchange(sink_, nullptr);
  sink(std::move(answer));
}

}  // namespace kovel::shell
