// A copyable handle to the running application, for commands and the threads
// they start: it stays valid while any copy is held.
#pragma once

#include <memory>

#include "shell/backend.h"

namespace kovel::shell {

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}

  Backend& backend() const { return *backend_; }

 private:
  std::shared_ptr<Backend> backend_;
};

}  // namespace kovel::shell
