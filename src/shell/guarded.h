// A managed state behind its lock. A holder that leaves by an exception
// breaks the lock for good: the state may be half-changed, so later callers
// get their family's "busy" or "state poisoned" answer instead of it.
#pragma once

#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "util/result.h"

namespace kovel::shell {

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          hold_(std::move(other.hold_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (owner_ && std::uncaught_exceptions() > exceptions_at_entry_) owner_->poisoned_ = true;
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    explicit Lock(Guarded& owner)
        : owner_(&owner), hold_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    std::unique_lock<std::mutex> hold_;
    int exceptions_at_entry_;
  };

  // Waits for the lock without a time-out; fails with poisoned_answer when
  // an earlier holder broke it.
  Result<Lock> lock(std::string_view poisoned_answer) {
    Lock held(*this);
    if (poisoned_) return error(std::string(poisoned_answer));
    return held;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // written and read only under mutex_
  T value_;
};

}  // namespace kovel::shell
