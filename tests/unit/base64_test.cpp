#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "util/base64.h"

namespace kovel::base64 {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string_view("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(encode(plain), encoded);
    const auto decoded = decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
}

TEST(Base64, RefusesWhatIsNotStrictBase64) {
  for (std::string_view bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg=", "Zm 9v", "Zm9v\n", "-_8A"})
    EXPECT_FALSE(decode(bad)) << bad;
}

TEST(Base64, RoundTripsEveryByteAtEveryLength) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 600; ++i) {
    const auto decoded = decode(encode(bytes));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, bytes);
    bytes.push_back(static_cast<std::uint8_t>(i * 37));
  }
}

TEST(Base64Chunk, SkipsLineWhiteSpaceStopsAtTheFirstPadAndDropsLeftOverBits) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"QUJD", "ABC"},
      {"QU JD\n", "ABC"},
      {"\tQ\rU\nJ D ", "ABC"},
      {"QUI=", "AB"},
      {"QUI=!!not read", "AB"},
      {"QUI=QUJD", "AB"},
      {"QUI", "AB"},
      {"Q", ""},
      {"QQ", "A"},
      {"", ""},
      {"=QUJD", ""},
      {"   \n", ""},
      {"QUJDRA", "ABCD"},
      {"QUJ\nDRA==", "ABCD"},
      {"//4A", std::string_view("\xff\xfe\x00", 3)},
      {"QUJD-", std::nullopt},
      {"QUJD_", std::nullopt},
      {"QU\fJD", std::nullopt},
      {"QU\vJD", std::nullopt},
      {"QUJD!", std::nullopt},
      {"QUJ\xC3\xA9", std::nullopt},
      {std::string_view("QU\0JD", 5), std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto decoded = decode_chunk(text);
    ASSERT_EQ(decoded.has_value(), expected.has_value()) << text;
    if (expected) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *expected) << text;
    }
  }
}

TEST(Base64Chunk, DecodesWhatTheEncoderWritesAtEveryLengthAndSplit) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 300; ++i) {
    const std::string text = encode(bytes);
    EXPECT_EQ(decode_chunk(text), bytes);
    // Broken into lines, as some encoders write it.
    std::string wrapped;
    for (std::size_t at = 0; at < text.size(); at += 7) wrapped += text.substr(at, 7) + "\r\n";
    EXPECT_EQ(decode_chunk(wrapped), bytes);
    bytes.push_back(static_cast<std::uint8_t>(i * 53 + 11));
  }
}

}  // namespace
}  // namespace kovel::base64
