/*
 * Holds parse_payload to fixed limits and error wording, then to nlohmann::json::parse as a
 * reference, over a table of texts and over pseudo-random edits of two seeds. Both comparisons go
 * through one helper, which wants either a refusal from both readers or values that match in kind
 * at every level. The JsonWriter test closes the loop: one lambda drives a measuring pass and a
 * real one, and the result is read back with parse_payload.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>

#include "shell/payload.h"
#include "shell/written_json.h"

namespace kovel::shell {
namespace {

TEST(Payload, ReadsJsonWithinItsDepthAndSizeLimits) {
  EXPECT_TRUE(parse_payload(R"({"a": [1, {"b": null}]})"));
  // Exactly max_payload_depth levels must still be read, so the limit is inclusive.
  EXPECT_TRUE(parse_payload(std::string(max_payload_depth, '[') + std::string(max_payload_depth, ']')));

  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const auto too_deep = parse_payload(deep);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "the call's arguments nest deeper than 128 levels");

  // One byte over the limit, and all spaces, which would not be JSON either; the error must speak
  // of the size rather than the syntax.
  const auto too_big = parse_payload(std::string(max_payload_bytes + 1, ' '));
  ASSERT_FALSE(too_big);
  EXPECT_NE(too_big.error().find("exceed"), std::string::npos);

  // The JSON library would end the text at a NUL.
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length, NULs included. Through a plain char pointer "[1]\0x"
  // would shrink to "[1]", which is valid, and the case would prove nothing.
  for (std::string_view bad :
       {""sv, "{"sv, "{\"a\":}"sv, "nul"sv, "\"\xff\""sv, "[1,]"sv, "{} {}"sv, "[1]\0x"sv, "{}\0"sv, "\0"sv}) {
    const auto result = parse_payload(bad);
    ASSERT_FALSE(result) << bad;
    EXPECT_TRUE(result.error().starts_with("the call's arguments are not JSON")) << result.error();
  }
}

// A lone surrogate is refused in words of the shell's, where the escape
// begins; a pair, and escapes that only look like one, are read.
TEST(Payload, RefusesALoneSurrogateWithItsOffset) {
  // The offset counts bytes from the start of the text to the backslash of the offending escape;
  // nullopt marks a text that must be read.
  struct Case {
    std::string_view text;
    std::optional<std::size_t> offset;
  };
  // In the first case the bytes {"t":"a fill offsets 0 to 6, so the escape begins at 7. In the
  // third the valid pair is passed over and the second string's escape, at 18, is reported. A
  // doubled backslash is itself an escape, so the ud800 after it is ordinary text.
  const Case cases[] = {
      {R"({"t":"a\ud800b"})", 7},
      {R"({"t":"\udc00"})", 6},
      {R"(["\ud83d\ude00", "\ud800"])", 18},
      {R"(["\ud800\u0041"])", 2},
      {R"(["\ud800\""])", 2},
      {R"(["\ud83d\ude00"])", std::nullopt},
      {R"(["\\ud800"])", std::nullopt},
      {R"(["\\\ud83d\ude00\n"])", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = parse_payload(c.text);
    if (!c.offset) {
      EXPECT_TRUE(result) << c.text << ": " << result.error();
      continue;
    }
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(),
              fmt::format("the call's arguments are not JSON: a lone surrogate at offset {}", *c.offset))
        << c.text;
  }
}

}  // namespace
}  // namespace kovel::shell

namespace kovel::shell {
namespace {

// Same value, and the same kind of value at every level (an unsigned 1 and
// a signed 1 compare equal as JSON, but argument readers tell them apart).
::testing::AssertionResult same_reading(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
  if (a.is_structured()) {
    // Equal sizes are what let the loop below test only y for the end while x advances beside it.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
    auto x = a.begin();
    for (auto y = b.begin(); y != b.end(); ++x, ++y) {
      if (a.is_object() && x.key() != y.key()) return ::testing::AssertionFailure() << x.key() << " vs " << y.key();
      if (auto same = same_reading(*x, *y); !same) return same;
    }
    return ::testing::AssertionSuccess();
  }
  if (a != b) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
  return ::testing::AssertionSuccess();
}

// The reader answers what the plain JSON library answers, for every text:
// the same value with the same kinds, or a refusal.
void expect_as_the_library_reads(std::string_view text) {
  const auto read = parse_payload(text);
  nlohmann::json reference;
  // The base exception type is caught because the library refuses in more than one way: bad syntax
  // is a parse error, while a number too large for a double, such as 1e400, is an out-of-range
  // error.
  try {
    reference = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    EXPECT_FALSE(read) << text;
    return;
  }
  ASSERT_TRUE(read) << text << ": " << read.error();
  EXPECT_TRUE(same_reading(*read, reference)) << text;
}

TEST(Payload, ReadsEveryTextAsTheJsonLibraryDoes) {
  // Integers sit on both sides of the 64-bit limits, since 18446744073709551615 still fits an
  // unsigned value and the next one up becomes a float in the library. Repeated keys check that
  // the same duplicate wins.
  const char* texts[] = {
      R"({"data":"QUJD"})",
      R"({"key":"k","command":"c","args":{"data":"QUJD"}})",
      "0",
      "-0",
      "1",
      "-1",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "9223372036854775807",
      "9223372036854775808",
      "1.5",
      "1e3",
      "1E-2",
      "-0.0",
      "[1,2.5,-3]",
      R"({"a":1,"a":2})",
      R"({"b":1,"a":2})",
      R"("\u00e9\ud83d\ude00")",
      R"("\ud800")",
      R"("\udc00x")",
      R"("a\u0000b")",
      "\"\xc3\xa9\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xc0\xaf\"",
      "\xef\xbb\xbf{}",
      " \t\n\r{}\n",
      "{}\f",
      "[]x",
      "\"\t\"",
      R"("\/\b\f\n\r\t\"\\")",
      "true",
      "false",
      "null",
      "[[[[[]]]]]",
      R"({"":{"":[null,true,false,""]}})",
      "01",
      "1.",
      ".5",
      "+1",
      "[1e400]",
      "NaN",
  };
  for (const char* text : texts) expect_as_the_library_reads(text);

  // Seventy levels stay below the 128 allowed. Past that limit parse_payload refuses what the
  // library accepts, so the two could no longer be compared.
  std::string deep_fast;
  for (int i = 0; i < 70; ++i) deep_fast += "[";
  deep_fast += "1";
  for (int i = 0; i < 70; ++i) deep_fast += "]";
  expect_as_the_library_reads(deep_fast);

  // Strings longer than the reader's window, with what ends or breaks the
  // plain run on either side of a window's edge.
  const std::string run(5000, 'Q');
  for (std::string_view tail : {"", "\\n", "\xc3\xa9", "\t", "\xff", "\\u00e9x", "\\"}) {
    // These offsets count within the run; the opening text shifts them in the document by 9, 2 or
    // 1 bytes, so 4095 lands at 4104, 4097 or 4096.
    for (const std::size_t at : {std::size_t{4095}, std::size_t{4096}, std::size_t{4097}}) {
      std::string text = run;
      text.insert(at, tail);
      expect_as_the_library_reads("{\"data\":\"" + text + "\"}");
      expect_as_the_library_reads("[\"" + text + "\",\"" + text + "\",1]");
      // With no closing quote, both readers must refuse this one whatever the tail.
      expect_as_the_library_reads("\"" + text);
    }
  }
}

TEST(Payload, ReadsMangledTextsAsTheJsonLibraryDoes) {
  // One seed the fast reader takes whole, one with a fraction it leaves.
  const std::string seeds[] = {
      R"({"key":"k1","command":"kovel_update_chunk","args":{"data":"QUJD\u00e9","n":[10,-2,true,null,{}]}})",
      R"({"key":"k1","command":"c","args":{"n":[1,-2,3.5e1]}})"};
  const char alphabet[] = "{}[]\":,\\u0123456789eE.-+ tfn\xff\xc3\xa9";
  // A fixed start and wrapping unsigned arithmetic give the same edits on every run, so a failing
  // text can be reproduced.
  std::uint32_t random = 7;
  const auto next = [&random] { return random = random * 1664525u + 1013904223u; };
  for (int round = 0; round < 6000; ++round) {
    std::string text = seeds[round % 2];
    for (int edits = 1 + next() % 3; edits > 0; --edits) {
      // At most three edits are made to a much longer seed, so the text cannot become empty and
      // the modulo never divides by zero.
      const std::size_t at = next() % text.size();
      // Subtracting one leaves out the array's terminating NUL.
      const char symbol = alphabet[next() % (sizeof(alphabet) - 1)];
      switch (next() % 3) {
        case 0:
          text[at] = symbol;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), symbol);
          break;
        default:
          text.erase(at, 1);
          break;
      }
    }
    expect_as_the_library_reads(text);
    // A fatal assertion in the helper returns only from the helper, so the loop has to look for
    // failure itself to stop at the first bad text.
    if (HasFailure()) return;
  }
}

TEST(JsonWriter, WritesTextThatReadsBackAsTheValuesGivenAtTheSizeItMeasured) {
  using nlohmann::json;
  // Each pair is the string given and the string expected back. They differ only in the last,
  // where the stray byte and the cut-off sequence each come back as one U+FFFD.
  const std::pair<std::string_view, std::string_view> strings[] = {
      {"plain", "plain"},
      {"say \"hi\" \\ there", "say \"hi\" \\ there"},
      {"a\nb\tc\rd\be\ff", "a\nb\tc\rd\be\ff"},
      {"\x01\x1f", "\x01\x1f"},
      {"\xce\xb1 \xe2\x80\xa8 \xf0\x9f\x98\x80", "\xce\xb1 \xe2\x80\xa8 \xf0\x9f\x98\x80"},
      {"bad\xff\xe2\x82", "bad\xef\xbf\xbd\xef\xbf\xbd"},
  };
  // Both passes must make identical calls, or the measured size would not match the text. No comma
  // is written by hand before "flags" or "strings"; key supplies it unless its second argument is
  // true, as for "numbers".
  const auto write = [&](JsonWriter& out) {
    out.raw("{").key("numbers", true).raw("[").number(0).raw(",").number(UINT64_MAX).raw("]");
    out.key("flags").raw("[").boolean(true).raw(",").boolean(false).raw("]").key("strings").raw("[");
    for (std::size_t i = 0; i < std::size(strings); ++i) (i ? out.raw(",") : out).string(strings[i].first);
    out.raw("]}");
  };
  JsonWriter measure = JsonWriter::measuring();
  write(measure);
  const json written = write_json(write);
  const auto* text = written_text(written);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->size(), measure.size());
  EXPECT_EQ(text->capacity(), measure.size() + envelope_room) << "written at the size measured, never grown";
  const auto read = parse_payload(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  ASSERT_TRUE(read) << read.error();
  // The 0 here is a signed int while the reader yields an unsigned one; JSON equality compares
  // numbers by value, so they still match.
  EXPECT_EQ(read->at("numbers"), json::array({0, UINT64_MAX}));
  EXPECT_EQ(read->at("flags"), json::array({true, false}));
  for (std::size_t i = 0; i < std::size(strings); ++i) EXPECT_EQ(read->at("strings")[i], strings[i].second) << i;

  // Holding bytes or holding a string is not enough: both ordinary values must give null.
  EXPECT_EQ(written_text(json::binary({1, 2})), nullptr) << "only a writer's value is written text";
  EXPECT_EQ(written_text(json("text")), nullptr);
}

}  // namespace
}  // namespace kovel::shell
