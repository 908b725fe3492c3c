// Result<T>: a value or an error text, the error convention across module
// boundaries.
#pragma once

#include <string>
#include <utility>

#include "util/outcome.h"

namespace kovel {

struct Error {
  std::string text;
};

inline Error error(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result : public Outcome<T, Error> {
 public:
  using Outcome<T, Error>::Outcome;

  const std::string& error() const { return Outcome<T, Error>::error().text; }
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error failure) : failure_(std::move(failure.text)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return failure_; }

 private:
  std::string failure_;
  bool failed_ = false;
};

}  // namespace kovel
