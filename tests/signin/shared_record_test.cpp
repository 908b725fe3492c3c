/*
 * Pins the shared sign-in record from both sides: what SharedRecord::create accepts, the exact
 * text that serialize_shared_record writes, and what decode_shared_record takes back. The same
 * rules for the two texts hold on both ways: a user id has 1 to 64 letters, digits, "_" or "-",
 * and a token has 16 to 4096 bytes from a small set of characters. A text that breaks a rule gives
 * no record at all, never a repaired one.
 */
#include "shared-signin/src/shared_record.h"

#include <gtest/gtest.h>

#include "shared-signin/src/clock.h"

namespace kovel::shared_signin {
namespace {

// The shortest token allowed, so a refused case that uses it is refused for its user id.
const std::string good_token = "abcdefghijklmnop";  // 16 bytes

TEST(SharedRecordCreate, ChecksBothTextsByTheirRules) {
  struct Case {
    std::string user_id;
    std::string refresh_token;
    bool made;
  };
  const Case cases[] = {
      {std::string(64, 'u'), good_token, true},
      {std::string(65, 'u'), good_token, false},
      {"", good_token, false},
      {"user.1", good_token, false},
      {"user 1", good_token, false},
      {" user1", good_token, false},  // never trimmed
      {"User_1-z9", good_token, true},
      {"us\u00E9r", good_token, false},
      {"u", std::string(15, 't'), false},
      {"u", std::string(16, 't'), true},
      {"u", std::string(4096, 't'), true},
      {"u", std::string(4097, 't'), false},
      {"u", "abcdefghijklmno%", false},
      {"u", "abcdefghijklmn\u00E9", false},
      {"u", "aZ09+-./=_~aZ09+-./=_~", true},
      {"u", "abcdefghijklmnop\n", false},
  };
  for (const auto& [user_id, refresh_token, made] : cases) {
    EXPECT_EQ(SharedRecord::create(user_id, refresh_token).has_value(), made)
        << '"' << user_id << "\" / " << refresh_token.size() << " bytes";
  }
}

TEST(SharedRecordCreate, StampsVersionOneAndTheTime) {
  // The stamp has to lie between two readings of the same clock. Equality is allowed at both ends,
  // since all three can fall into one millisecond.
  const std::int64_t before = now_unix_ms();
  const auto record = SharedRecord::create("user-1", good_token);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->v, 1);
  EXPECT_EQ(record->user_id, "user-1");
  EXPECT_EQ(record->refresh_token, good_token);
  EXPECT_GE(record->updated_at, before);
  EXPECT_LE(record->updated_at, now_unix_ms());
}

TEST(SharedRecordText, IsCompactJsonInFieldOrderAndReadsBack) {
  // The token holds all seven punctuation characters that a token may have. The slash matters for
  // the exact text, because JSON would also allow it to be written with a backslash.
  const SharedRecord record{1, "user-1", "ab/cd+ef=gh~ij_k.l-m", 1700000000123};
  const std::string text = serialize_shared_record(record);
  EXPECT_EQ(text, R"({"v":1,"user_id":"user-1","refresh_token":"ab/cd+ef=gh~ij_k.l-m","updated_at":1700000000123})");
  EXPECT_EQ(decode_shared_record(text), record);

  const auto made = SharedRecord::create("u", good_token);
  ASSERT_TRUE(made);
  // The time differs from run to run, so only the start of the text is compared here.
  EXPECT_TRUE(serialize_shared_record(*made).starts_with(R"({"v":1,"user_id":)"));
  EXPECT_EQ(decode_shared_record(serialize_shared_record(*made)), made);
}

TEST(SharedRecordText, DecodesOnlyAWholeValidRecord) {
  const std::string user = R"("user_id":"user-1")";
  const std::string token = R"("refresh_token":"abcdefghijklmnop")";
  // v and time are pasted in as raw JSON, so a case can pass a string, a fraction or a number out
  // of range. extra lands before the closing brace and brings its own comma.
  const auto object = [&](const std::string& v, const std::string& time, const std::string& extra = {}) {
    return "{\"v\":" + v + "," + user + "," + token + ",\"updated_at\":" + time + extra + "}";
  };
  struct Case {
    std::string text;
    bool decoded;
  };
  // A known key given twice is refused, while unknown keys are skipped. The array form lists the
  // four fields by position, so three or five values fail. The time may be any signed 64-bit
  // number: 9223372036854775807 is read, and one more is refused instead of wrapping round.
  const Case cases[] = {
      {object("1", "5"), true},
      {R"({"updated_at":5,"extra":[1,{"v":2}],"refresh_token":"abcdefghijklmnop","user_id":"user-1","v":1})", true},
      {" \t\r\n" + object("1", "5") + " \n", true},
      {R"([1,"user-1","abcdefghijklmnop",5])", true},
      {object("1", "5", R"(,"other":1,"other":2)"), true},  // an unknown key, even twice, is skipped
      {object("1", "9223372036854775807"), true},
      {object("1", "-9223372036854775808"), true},
      {object("1", "-1"), true},  // the time is not checked
      {object("2", "5"), false},
      {object("\"1\"", "5"), false},
      {object("1.0", "5"), false},
      {object("256", "5"), false},
      {object("-1", "5"), false},
      {object("1", "5.0"), false},
      {object("1", "5e3"), false},
      {object("1", "9223372036854775808"), false},
      {object("1", "-9223372036854775809"), false},
      {object("1", "\"5\""), false},
      {object("1", "5") + "x", false},
      {"\xEF\xBB\xBF" + object("1", "5"), false},  // a byte-order mark is no JSON white space
      {object("1", "5") + "{}", false},
      {object("1", "5") + std::string("\0x", 2), false},  // the JSON library would end the text at the NUL
      {object("1", "5") + std::string(1, '\0'), false},
      {object("1", "5", R"(,"v":1)"), false},
      {object("1", "5", "," + user), false},
      {R"({"v":1,"user_id":"user-1","updated_at":5})", false},
      {R"({"v":1,"user_id":"user.1","refresh_token":"abcdefghijklmnop","updated_at":5})", false},
      {R"({"v":1,"user_id":"user-1","refresh_token":"short","updated_at":5})", false},
      {R"({"v":1,"user_id":5,"refresh_token":"abcdefghijklmnop","updated_at":5})", false},
      {R"([1,"user-1","abcdefghijklmnop"])", false},
      {R"([1,"user-1","abcdefghijklmnop",5,6])", false},
      {"null", false},
      {"", false},
      {"not json", false},
      {"{\"v\":1,\"user_id\":\"user-1\",\"refresh_token\":\"abcdefghijklmnop\",\"updated_at\":5 /* note */}", false},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(decode_shared_record(text).has_value(), decoded) << text;
}

}  // namespace
}  // namespace kovel::shared_signin
