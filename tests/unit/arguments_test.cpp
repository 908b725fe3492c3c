// The argument readers' texts are what pages see; they must name the key and
// the command, and say what was wrong.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "shell/arguments.h"

namespace kovel::shell {
namespace {

using nlohmann::json;

std::string failure_of(const std::function<void(const Arguments&)>& read, const Payload& payload) {
  try {
    read(Arguments("cmd_x", payload));
  } catch (const CallError& failure) {
    return failure.what();
  }
  return "(no failure)";
}

TEST(Arguments, ReadEachKindByItsExactKey) {
  const Payload payload = json::parse(R"({
    "text": "héllo", "list": ["a", ""], "flag": true, "small": 65535, "mid": 4294967295,
    "big": 18446744073709551615, "real": -2.5, "whole_float": 7.0, "nothing": null, "Text": "other"
  })");
  const Arguments args("cmd_x", payload);
  EXPECT_EQ(args.text("text"), "héllo");
  EXPECT_EQ(args.text_list("list"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(args.boolean("flag"));
  EXPECT_EQ(args.u16("small"), 65535);
  EXPECT_EQ(args.u32("mid"), 4294967295u);
  EXPECT_EQ(args.optional_u64("big"), 18446744073709551615ull);
  EXPECT_EQ(args.optional_number("real"), -2.5);
  EXPECT_EQ(args.u16("whole_float"), 7);
  EXPECT_EQ(args.optional_text("nothing"), std::nullopt);
  EXPECT_EQ(args.optional_text("absent"), std::nullopt);
  EXPECT_EQ(args.optional_u16("nothing"), std::nullopt);
  EXPECT_EQ(args.optional_number("absent"), std::nullopt);
  EXPECT_TRUE(args.boolean_or("absent", true));
  EXPECT_FALSE(args.boolean_or("nothing", false));
  EXPECT_EQ(args.f32_or("nothing", 1.0f), 1.0f);
  EXPECT_EQ(args.f32_or("real", 1.0f), -2.5f);
}

TEST(Arguments, ConvertOutOfRangeFloatsToInfinity) {
  const Payload payload = json::parse(R"({"huge": 1e300, "tiny": -1e300})");
  const Arguments args("cmd_x", payload);
  EXPECT_EQ(args.f32_or("huge", 1.0f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(args.f32_or("tiny", 1.0f), -std::numeric_limits<float>::infinity());
}

TEST(Arguments, FailWithTheKeyTheCommandAndTheReason) {
  const auto prefix = [](std::string_view key) { return fmt::format("invalid args `{}` for command `cmd_x`: ", key); };
  struct Case {
    std::string_view payload;
    std::string_view key;
    std::function<void(const Arguments&)> read;
    std::string reason;
  };
  const Case cases[] = {
      {"{}", "path", [](auto& a) { a.text("path"); }, "command cmd_x missing required key path"},
      {R"({"Path": "x"})", "path", [](auto& a) { a.text("path"); }, "command cmd_x missing required key path"},
      {"[]", "path", [](auto& a) { a.text("path"); }, "command cmd_x missing required key path"},
      {R"({"path": null})", "path", [](auto& a) { a.text("path"); }, "expected a value, found null"},
      {R"({"path": 5})", "path", [](auto& a) { a.text("path"); }, "expected a string, found a number"},
      {R"({"path": ["x"]})", "path", [](auto& a) { a.text("path"); }, "expected a string, found an array"},
      {R"({"rate": "fast"})", "rate", [](auto& a) { a.f32_or("rate", 1); }, "expected a number, found a string"},
      {R"({"on": "true"})", "on", [](auto& a) { a.boolean("on"); }, "expected a boolean, found a string"},
      {R"({"on": 1})", "on", [](auto& a) { a.boolean_or("on", false); }, "expected a boolean, found a number"},
      {R"({"id": "7"})", "id", [](auto& a) { a.u32("id"); },
       "expected an integer from 0 to 4294967295, found a string"},
      {R"({"id": -1})", "id", [](auto& a) { a.u32("id"); }, "expected an integer from 0 to 4294967295, found -1"},
      {R"({"id": 1.5})", "id", [](auto& a) { a.u32("id"); },
       "expected an integer from 0 to 4294967295, found a fraction"},
      {R"({"id": 4294967296})", "id", [](auto& a) { a.u32("id"); },
       "expected an integer from 0 to 4294967295, found 4294967296"},
      {R"({"cols": 65536})", "cols", [](auto& a) { a.u16("cols"); },
       "expected an integer from 0 to 65535, found 65536"},
      {R"({"cols": -0.5})", "cols", [](auto& a) { a.optional_u16("cols"); },
       "expected an integer from 0 to 65535, found a fraction"},
      {R"({"total": 1e30})", "total", [](auto& a) { a.optional_u64("total"); },
       "expected an integer from 0 to 18446744073709551615, found a number too large"},
      {R"({"total": -3})", "total", [](auto& a) { a.optional_u64("total"); },
       "expected an integer from 0 to 18446744073709551615, found -3"},
      {R"({"paths": "a"})", "paths", [](auto& a) { a.text_list("paths"); },
       "expected an array of strings, found a string"},
      {R"({"paths": ["a", 2]})", "paths", [](auto& a) { a.text_list("paths"); },
       "expected a string at index 1, found a number"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure_of(c.read, json::parse(c.payload)), prefix(c.key) + c.reason) << c.payload;
}

TEST(Arguments, RefuseABytesPayloadForEveryKey) {
  const Payload bytes = Bytes{1, 2, 3};
  EXPECT_EQ(failure_of([](auto& a) { a.optional_text("lang"); }, bytes),
            "invalid args `lang` for command `cmd_x`: command cmd_x expected a value for key lang but the IPC call "
            "used a bytes payload");
}

}  // namespace
}  // namespace kovel::shell
