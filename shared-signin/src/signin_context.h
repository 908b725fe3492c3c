// The working set of one shared sign-in operation and the ways it fails.
// Every operation that touches the shared record builds its own context
// and drops it when it ends; nothing is shared between operations.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "shared-signin/src/net/http_client.h"
#include "shared-signin/src/vault.h"

namespace kovel::shared_signin {

struct SigninContext {
  VaultEntry vault;
  std::filesystem::path directory;
  std::chrono::milliseconds lock_timeout;
  SigninHttpClient http;
};

// For the shared directory as the environment names it now.
SigninContext make_signin_context();
// For a directory computed earlier, as a command hands it to its task.
SigninContext make_signin_context(std::filesystem::path directory);

struct SigninError {
  enum class Kind { Busy, Refused, NoVault, Message };
  Kind kind;
  std::string message;  // a Message's own text; for Busy, why the lock's folder failed, if it did

  static SigninError busy(std::string why = {}) { return {Kind::Busy, std::move(why)}; }
  static SigninError refused() { return {Kind::Refused, {}}; }
  static SigninError no_vault() { return {Kind::NoVault, {}}; }
  static SigninError with_message(std::string text) { return {Kind::Message, std::move(text)}; }

  // "busy", "refused", "no-vault", or a Message's text: the whole of what a
  // page or a log line learns of the failure.
  std::string_view word() const;
};

}  // namespace kovel::shared_signin
