/*
 * Checks the base64 encoder against its two decoders, which follow different rules. The strict
 * decode accepts only complete, padded text, while decode_chunk tolerates line white space and
 * missing padding and ends at the first pad. Both answer an empty optional for text they refuse,
 * which is distinct from text that decodes to no bytes. Fixed tables pin down the rules, and
 * generated texts then cover lengths, line breaks and stray symbols, with a slow reference decoder
 * in the file as the measure.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "util/base64.h"

namespace kovel::base64 {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // The last row gives its length of 3 explicitly, because its data ends in a zero byte that a
  // plain literal would lose.
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(encode(plain), encoded);
    const auto decoded = decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
}

TEST(Base64, RefusesWhatIsNotStrictBase64) {
  // Among these are padding that is short, missing, doubled or in front, data after a pad, white
  // space, and the - and _ of the URL alphabet.
  for (std::string_view bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg=", "Zm 9v", "Zm9v\n", "-_8A"})
    EXPECT_FALSE(decode(bad)) << bad;
}

TEST(Base64, RoundTripsEveryByteAtEveryLength) {
  std::vector<std::uint8_t> bytes;
  // The check comes before the push, so the lengths run from 0 to 599 and take in every remainder
  // by three. As 37 is odd, i * 37 goes through all 256 byte values.
  for (int i = 0; i < 600; ++i) {
    const auto decoded = decode(encode(bytes));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, bytes);
    bytes.push_back(static_cast<std::uint8_t>(i * 37));
  }
}

TEST(Base64Chunk, SkipsLineWhiteSpaceStopsAtTheFirstPadAndDropsLeftOverBits) {
  // An empty expected text means decoded to nothing, nullopt means refused. A lone Q carries six
  // bits, too few for a byte, and so gives an empty result and no refusal.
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
    const ChunkBytes expected(bytes.begin(), bytes.end());
    EXPECT_EQ(decode_chunk(text), expected);
    // Broken into lines, as some encoders write it.
    std::string wrapped;
    // Seven is no multiple of four, so the breaks fall at shifting places in the groups of four:
    // after 7, 14, 21 and 28 symbols they come 3, 2, 1 and 0 symbols into a group.
    for (std::size_t at = 0; at < text.size(); at += 7) wrapped += text.substr(at, 7) + "\r\n";
    EXPECT_EQ(decode_chunk(wrapped), expected);
    bytes.push_back(static_cast<std::uint8_t>(i * 53 + 11));
  }
}

// The decoding rule read literally, one symbol at a time: six bits in,
// a byte out whenever eight are waiting.
std::optional<ChunkBytes> decoded_symbol_by_symbol(std::string_view text) {
  const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  ChunkBytes out;
  std::uint32_t bits = 0;
  int waiting = 0;
  for (const char symbol : text) {
    // Comes before the alphabet lookup, so nothing behind the first pad is examined, not even
    // symbols that would otherwise be refused.
    if (symbol == '=') break;
    if (symbol == ' ' || symbol == '\t' || symbol == '\n' || symbol == '\r') continue;
    const std::size_t value = alphabet.find(symbol);
    if (value == std::string_view::npos) return std::nullopt;
    // Bits already written out are not cleared. They drift up and off the top, and the cast to a
    // byte below cuts away the rest. For QUI the values are 16, 20 and 8: after U, 1044 >> 4 gives
    // 65 (A), after I, 66824 >> 2 has the low byte 66 (B), and two bits stay unused.
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    waiting += 6;
    if (waiting >= 8) {
      waiting -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> waiting));
    }
  }
  return out;
}

TEST(Base64Chunk, DecodesLongTextsAsTheRuleReadSymbolBySymbolDoes) {
  // A fixed start and unsigned arithmetic that wraps make the same texts on each run, so a failure
  // can be repeated.
  std::uint32_t random = 11;
  const auto next = [&random] { return random = random * 1664525u + 1013904223u; };
  const std::string_view odd = " \t\n\r=-_\f\x80\xff*";
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(next() % 400, '\0');
    for (char& byte : bytes) byte = static_cast<char>(next());
    std::string text = encode(bytes);
    // Most texts are plain, as downloads send them; the others carry a few
    // odd bytes anywhere, block boundaries included.
    for (int odd_ones = round % 3 == 0 ? 0 : static_cast<int>(next() % 4); odd_ones > 0 && !text.empty(); --odd_ones)
      text.insert(next() % text.size(), 1, odd[next() % odd.size()]);
    // Compares whole optionals, so the two must agree on refusing a text as well as on its bytes.
    EXPECT_EQ(decode_chunk(text), decoded_symbol_by_symbol(text)) << text;
    // One mismatch is enough; going on could print thousands of long texts.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kovel::base64
