/*
 * Puts together a fresh context on each call and maps an error's kind to its word.
 */
#include "shared-signin/src/signin_context.h"

#include <utility>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/signin_dir.h"

namespace kovel::shared_signin {

SigninContext make_signin_context() { return make_signin_context(shared_signin_dir()); }

SigninContext make_signin_context(std::filesystem::path directory) {
  return {vault_entry(), std::move(directory), device_lock_timeout, signin_http_client()};
}

std::string_view SigninError::word() const {
  switch (kind) {
    case Kind::Busy:
      return "busy";
    case Kind::Refused:
      return "refused";
    case Kind::NoVault:
      return "no-vault";
    case Kind::Message:
      // The view points into this error, so it must not outlive it; Busy's own `message` never
      // shows here.
      return message;
  }
  return message;
}

}  // namespace kovel::shared_signin
