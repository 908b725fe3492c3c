// The managed states: one record per state type, registered at start-up and
// shared by every call of its family.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "shell/guarded.h"

namespace kovel::shell {

class StateRegistry {
 public:
  // A second registration of a type keeps the first record.
  template <class T>
  void manage(std::shared_ptr<Guarded<T>> state) {
    std::lock_guard hold(mutex_);
    states_.try_emplace(std::type_index(typeid(T)), std::move(state));
  }

  template <class T>
  std::shared_ptr<Guarded<T>> find() const {
    std::lock_guard hold(mutex_);
    const auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<Guarded<T>>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace kovel::shell
