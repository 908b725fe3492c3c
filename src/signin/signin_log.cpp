#include "signin/signin_log.h"

#include <fmt/format.h>

#include <cstdio>

namespace kovel::signin {

void log_signin(std::string_view message) { fmt::print(stderr, "[kovel-signin] {}\n", message); }

void log_signin_failure(std::string_view operation, const shared_signin::SigninError& failure) {
  if (failure.kind == shared_signin::SigninError::Kind::Busy && !failure.message.empty()) {
    log_signin(
        fmt::format("{}: {} (the shared sign-in folder failed: {})", operation, failure.word(), failure.message));
    return;
  }
  log_signin(fmt::format("{}: {}", operation, failure.word()));
}

}  // namespace kovel::signin
