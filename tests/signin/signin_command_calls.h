// The sign-in commands called as the platform's page in the main window
// calls them, on the in-process window backend, with a shared directory of
// the test's own. What the commands log is kept for the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/build_settings.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_commands.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/temporary_folder.h"

namespace kovel::signin_test {

class SigninCommandCalls {
 public:
  // The main window shows the start page; "private-b" shows it too.
  SigninCommandCalls() {
    for (const char* label : {"main", "private-b"}) EXPECT_TRUE(calls.backend().navigate(label, own_page));
    signin::last_seen_signout = 0;
  }
  ~SigninCommandCalls() { signin::last_seen_signout = 0; }

  // The call's value, or {"error": its text}, and the sign-in lines it wrote.
  nlohmann::json call(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                      const std::string& window = "main") {
    ::testing::internal::CaptureStderr();
    nlohmann::json answer = calls.call(command, std::move(args), window);
    logged = ::testing::internal::GetCapturedStderr();
    return answer;
  }

  static nlohmann::json refusal(std::string_view word) { return {{"error", word}}; }

  const std::string own_page = std::string(config::start_url);
  testing::TemporaryFolder temporary{"kovel-signin-test-"};
  const std::filesystem::path directory = temporary / "shared";
  const testing::ScopedEnvironment environment{{{"KOVEL_SIGNIN_DIR", directory.string()}}};
  testing::ShellCalls calls{{signin::signin_commands()}};
  std::string logged;  // of the latest call
};

}  // namespace kovel::signin_test
