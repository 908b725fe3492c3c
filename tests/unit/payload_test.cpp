#include <gtest/gtest.h>

#include "shell/payload.h"

namespace kovel::shell {
namespace {

TEST(Payload, ReadsJsonWithinItsDepthAndSizeLimits) {
  EXPECT_TRUE(parse_payload(R"({"a": [1, {"b": null}]})"));
  EXPECT_TRUE(parse_payload(std::string(max_payload_depth, '[') + std::string(max_payload_depth, ']')));

  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const auto too_deep = parse_payload(deep);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "the call's arguments nest deeper than 128 levels");

  const auto too_big = parse_payload(std::string(max_payload_bytes + 1, ' '));
  ASSERT_FALSE(too_big);
  EXPECT_NE(too_big.error().find("exceed"), std::string::npos);

  for (std::string_view bad : {"", "{", "{\"a\":}", "nul", "\"\xff\"", "[1,]", "{} {}"}) {
    const auto result = parse_payload(bad);
    ASSERT_FALSE(result) << bad;
    EXPECT_TRUE(result.error().starts_with("the call's arguments are not JSON")) << result.error();
  }
}

}  // namespace
}  // namespace kovel::shell
