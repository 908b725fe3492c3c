/*
 * Runs a command-line mode when its option is present: it scans the arguments, and only on a match
 * builds a context, reads the record or signs out, prints the result and returns an exit code.
 */
#include "shared-signin/src/signin_modes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "shared-signin/src/sign_out.h"

namespace kovel::shared_signin {
namespace {

int report_state(const SigninContext& context) {
  const auto record = read_shared_record(context.vault);
  // A vault that cannot be read counts as signed out here, and the exit code stays 0.
  const bool signed_in = record && record->has_value();
  fmt::print(stdout, "shared sign-in: {}\n", signed_in ? "signed in" : "signed out");
  return 0;
}

int sign_out(const SigninContext& context) {
  const auto signed_out = sign_out_everywhere(context);
  if (!signed_out) {
    fmt::print(stderr, "shared sign-in: sign-out failed ({})\n", signed_out.error().word());
    return 2;
  }
  fmt::print(stdout, "shared sign-in: signed out ({})\n", *signed_out ? "record removed" : "no record");
  return 0;
}

}  // namespace

std::optional<int> run_signin_mode(std::span<char* const> arguments) {
  const auto given = [&](std::string_view option) {
    // Comparing with a string_view compares the characters, not the pointers.
    return std::any_of(arguments.begin(), arguments.end(), [&](const char* argument) { return argument == option; });
  };
  const bool sign_out_asked = given("--kovel-signout");
  const bool state_asked = given("--kovel-signin-state");
  if (!sign_out_asked && !state_asked) return std::nullopt;

  const SigninContext context = make_signin_context();
  const int exit_code = state_asked ? report_state(context) : sign_out(context);
  // Output to a pipe or file is buffered, so the line is pushed out before the caller gets the
  // code.
  std::fflush(stdout);
  return exit_code;
}

}  // namespace kovel::shared_signin
