/*
 * Sets the variable to one value after another within a single process, so shared_signin_enabled()
 * has to look at the environment on each call.
 */
#include "signin/signin_switch.h"

#include <gtest/gtest.h>

#include "support/environment.h"

namespace kovel::signin {
namespace {

TEST(SigninSwitch, OnlyAZeroWithWhiteSpaceAroundItTurnsTheSharedSigninOff) {
  struct Case {
    std::optional<std::string> value;
    bool enabled;
  };
  // Unicode spaces are stripped too. The \xff case is split because a hex escape would swallow the
  // 0 after it.
  const Case cases[] = {
      {std::nullopt, true},
      {"", true},
      {"0", false},
      {" 0 ", false},
      {"\t0\n", false},
      {"\u00A00\u3000", false},
      {"00", true},
      {"false", true},
      {"off", true},
      {"1", true},
      {"0 0", true},
      {"-0", true},
      {"\xff"
       "0",
       true},  // not UTF-8
      {"0\xc0", true},
  };
  for (const auto& [value, enabled] : cases) {
    const testing::ScopedEnvironment environment({{"KOVEL_SHARED_SIGNIN", value}});
    EXPECT_EQ(shared_signin_enabled(), enabled) << (value ? '"' + *value + '"' : "unset");
  }
}

}  // namespace
}  // namespace kovel::signin
