/*
 * Pins down how a ticket and a next path end up in the session handoff address, from escaping
 * single bytes and cutting an address down to its path to the finished query.
 */
#include "shared-signin/src/url/handoff_address.h"

#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "shared-signin/src/platform_origin.h"

namespace kovel::shared_signin {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(PercentEncode, KeepsOnlyUnreservedAscii) {
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {" ", "%20"},
      {"/", "%2F"},
      {"&=+", "%26%3D%2B"},
      {"?#%", "%3F%23%25"},
      {"\u00E9", "%C3%A9"},
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(percent_encode(input), expected) << input;
}

// Leading slashes shrink to one because a browser reads //evil/x as a host named evil, but /evil/x
// as a path. Input without a slash, query or fragment, such as page.html, leaves just "/".
TEST(NormalizeNextPath, KeepsOnlyAPathOnTheOwnOrigin) {
  const Case cases[] = {
      {std::string(config::start_url), "/app/media-video?standalone=1&sv=1.0.1.20"},
      {"", "/"},
      {" \t\u3000", "/"},
      {"://", "/"},
      {"https://web.kovel.ir", "/"},
      {"page.html", "/"},
      {"https://web.kovel.ir?x=1", "/?x=1"},
      {"https://web.kovel.ir#top", "/#top"},
      {"https://web.kovel.ir//evil/x", "/evil/x"},
      {"https://web.kovel.ir///evil", "/evil"},
      {"//host/x", "/host/x"},
      {"a/b", "/b"},
      {"#top", "/#top"},
      {"?q=1", "/?q=1"},
      {"  https://web.kovel.ir/app/x?y=1#z \n", "/app/x?y=1#z"},
      {"/login?next=https://evil.example/steal?x=1", "/steal?x=1"},
      {"/", "/"},
      {"///", "/"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_next_path(input), expected) << input;
}

// A raw & in the next path would end that parameter and make z=2 one of the outer address; as %26
// it stays inside.
TEST(SessionHandoffUrl, CarriesTheTicketAndTheNextPathEncoded) {
  EXPECT_EQ(session_handoff_url("abc123XYZ", "/"), platform_origin() + "/api/sso/session?ticket=abc123XYZ&next=%2F");
  EXPECT_EQ(session_handoff_url("a+b/c=", "/app/x?y=1&z=2"),
            platform_origin() + "/api/sso/session?ticket=a%2Bb%2Fc%3D&next=%2Fapp%2Fx%3Fy%3D1%26z%3D2");
}

}  // namespace
}  // namespace kovel::shared_signin
