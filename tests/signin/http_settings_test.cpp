/*
 * Checks two things about the sign-in HTTP client without sending a request: its three time
 * limits, and which strings fits_in_header accepts as a header value.
 */
#include <gtest/gtest.h>

#include "shared-signin/src/net/http_client.h"

namespace kovel::shared_signin {
namespace {

using namespace std::chrono_literals;

TEST(SigninHttpClient, WaitsFourSecondsToConnectAndEightForHeadAndBody) {
  const SigninHttpClient client = signin_http_client();
  EXPECT_EQ(client.timeouts().connect, 4s);
  EXPECT_EQ(client.timeouts().head, 8s);
  EXPECT_EQ(client.timeouts().body, 8s);
}

TEST(SigninHttpClient, PutsNoControlByteIntoAHeader) {
  struct Case {
    std::string value;
    bool fits;
  };
  // The NUL case passes its length of 4, because a string built from the bare literal would stop
  // at the NUL and test "nul" instead.
  const Case cases[] = {
      {"", true},         {"eyJhbGciOi.J9-_~+/=", true}, {"token\nX-Injected: 1", false},
      {"token\r", false}, {"tab\there", false},          {std::string("nul\0", 4), false},
      {"del\x7F", false},
  };
  for (const auto& [value, fits] : cases) EXPECT_EQ(fits_in_header(value), fits) << value;
}

}  // namespace
}  // namespace kovel::shared_signin
