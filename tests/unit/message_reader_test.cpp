// The message reader in a script context of its own: no display needed.
#include "shell/gtk/message_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "shell/gtk/invoke_message.h"
#include "shell/payload.h"

// Under LeakSanitizer: the script engine keeps its caches until the process
// ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk-4.1.so\n"; }

namespace kovel::shell::gtk {
namespace {

using nlohmann::json;

// The engine's decoder takes a chunk's text only where it reads it exactly
// as the chunk rules do; every other text is left to the rules themselves.
class MessageReader : public ::testing::Test {
 protected:
  // One context for the program, left to its end: the engine's teardown
  // calls into library code that this program, built with the sanitizers,
  // holds a checked copy of, which does not know the engine's objects.
  static void SetUpTestSuite() {
    if (!context_) context_ = jsc_context_new();
  }

  // The reader's answer for the message that `maker`, a script function,
  // makes of the text; "c" takes its data as base64.
  Result<MessageText> read(const std::string& data,
                           const char* maker = R"((data) => ({key: "k", command: "c", args: '{"n":7}', data}))") {
    static const std::string base64_data_commands[] = {"c"};
    JSCValue* make = jsc_context_evaluate(context_, maker, -1);
    JSCValue* text = jsc_value_new_string(context_, data.c_str());
    JSCValue* message = jsc_value_function_call(make, JSC_TYPE_VALUE, text, G_TYPE_NONE);
    auto read = read_message_text(message, base64_data_commands);
    EXPECT_EQ(jsc_context_get_exception(context_), nullptr) << "no exception is left behind";
    g_object_unref(message);
    g_object_unref(text);
    g_object_unref(make);
    return read;
  }

  // The read agrees with the rules, or leaves the text to them; answers
  // whether it took the text.
  bool agrees(const std::string& data) {
    const auto rules = base64::decode_chunk(data);
    const auto apart = read(data);
    if (!apart || !apart->arguments) {
      ADD_FAILURE() << "every message here has arguments";
      return false;
    }
    if (!apart->data) {
      EXPECT_EQ(json::parse(*apart->arguments), json({{"data", data}, {"n", 7}})) << "the text put back";
      return false;
    }
    EXPECT_TRUE(rules) << "the rules refuse what the engine took: " << data.substr(data.size() - 12);
    if (rules) {
      EXPECT_TRUE(std::equal(rules->begin(), rules->end(), apart->data->begin(), apart->data->end()));
    }
    EXPECT_EQ(json::parse(*apart->arguments), json({{"n", 7}}));
    return true;
  }

  static inline JSCContext* context_ = nullptr;
};

std::string random_symbols(std::size_t count, std::mt19937& random) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string symbols;
  while (symbols.size() < count) symbols += alphabet[random() % 64];
  return symbols;
}

TEST_F(MessageReader, DecodesOnlyWhatTheChunkRulesReadAlike) {
  std::mt19937 random(3);
  const std::string body = random_symbols(20000, random);

  // Taken: the common endings, which the road is for. Left: what the guard
  // itself refuses. Either: the engine may choose, but must then agree.
  enum class Road { taken, left, either };
  struct Case {
    std::string tail;
    Road road;
  };
  const Case cases[] = {
      {"", Road::taken},          {"QUI=", Road::taken},      {"QQ==", Road::taken},          {" \t\r\n", Road::taken},
      {"QU I\n", Road::either},   {"QUI", Road::either},      {"QQ", Road::either},           {"QR", Road::either},
      {"Q", Road::either},        {"QUI=x", Road::either},    {"QUJD=", Road::either},        {"QQ=", Road::either},
      {"QUI=QUI=", Road::either}, {"-_", Road::either},       {"\v", Road::either},           {"\f", Road::left},
      {"\xc3\xa9", Road::either}, {"\xc5\x81", Road::either}, {"\xe3\xb4\x8a", Road::either},  // é, Ł, U+3D0A
  };
  for (const Case& c : cases) {
    const bool taken = agrees(body + c.tail);
    if (c.road != Road::either) {
      EXPECT_EQ(taken, c.road == Road::taken) << c.tail;
    }
  }

  // Lines of 76 symbols, as mail-style encoders write them.
  std::string lines;
  for (std::size_t at = 0; at < body.size(); at += 76) lines += body.substr(at, 76) + "\r\n";
  EXPECT_TRUE(agrees(lines));

  // Random tails over symbols, padding, white space and strays.
  const std::string symbols = "AQgw+/=  \t\n\r\f-.";
  int taken = 0;
  for (int round = 0; round < 400; ++round) {
    std::string tail;
    for (std::size_t length = random() % 9; length > 0; --length) tail += symbols[random() % symbols.size()];
    taken += agrees(body + tail);
  }
  EXPECT_GT(taken, 50) << "the engine's road is taken at all";
}

TEST_F(MessageReader, PutsDataBackAmongTheArgumentsOfEveryOtherMessage) {
  std::mt19937 random(5);
  const std::string body = random_symbols(20000, random);
  const struct {
    const char* what;
    std::string data;
    const char* maker;
    json arguments;
  } cases[] = {
      {"a short text",
       body.substr(0, 1000),
       R"((data) => ({key: "k", command: "c", args: "{}", data}))",
       {{"data", body.substr(0, 1000)}}},
      {"a command that takes its data as it is",
       body,
       R"((data) => ({key: "k", command: "d", args: '{"n":1}', data}))",
       {{"data", body}, {"n", 1}}},
      {"a text to be escaped",
       "a\"\\\n\xc3\xa9",
       R"((data) => ({key: "k", command: "d", args: "{}", data}))",
       {{"data", "a\"\\\n\xc3\xa9"}}},
  };
  for (const auto& c : cases) {
    const auto text = read(c.data, c.maker);
    ASSERT_TRUE(text && text->arguments) << c.what;
    EXPECT_FALSE(text->data) << c.what;
    EXPECT_EQ(json::parse(*text->arguments), c.arguments) << c.what;
  }
}

TEST_F(MessageReader, ReadsTheCallsTextsAndRefusesEveryOtherShape) {
  const auto call = read("", R"(() => ({key: "k", command: "a:b", args: '{"x":[1]}'}))");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->command, "a:b");
  EXPECT_EQ(call->arguments, R"({"x":[1]})");
  const auto bare = read("", R"(() => ({key: "k", command: "a:b"}))");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->arguments, std::nullopt) << "no arguments: none to read";
  // A lone surrogate cannot name a command: it stands for U+FFFD, so the name
  // is refused as any unknown one.
  EXPECT_EQ(read("", R"(() => ({key: "k", command: "a:b\uD800", args: "{}"}))")->command, "a:b\xef\xbf\xbd");

  for (const char* maker :
       {R"(() => 42)", R"(() => ({key: "k"}))", R"(() => ({key: "k", command: 1, args: "{}"}))",
        R"(() => ({key: "k", command: "c", args: {}}))", R"(() => ({key: "k", command: "c", args: "{}", data: 1}))",
        R"(() => ({key: "k", command: "c", data: "QUJD"}))",
        R"(() => ({key: "k", command: "c", args: "[]", data: "QUJD"}))"}) {
    const auto read_shape = read("", maker);
    ASSERT_FALSE(read_shape) << maker;
    EXPECT_EQ(read_shape.error(), invalid_invoke_message) << maker;
  }
}

TEST_F(MessageReader, RefusesTextsPastTheLimitBeforeCopyingThem) {
  const std::string limit_text = fmt::format("the call's arguments exceed {} bytes", max_payload_bytes);
  const std::size_t half = max_payload_bytes / 2 + 8;
  const std::string makers[] = {
      fmt::format(R"(() => ({{key: "k", command: "c", args: "A".repeat({})}}))", 2 * half),
      fmt::format(R"(() => ({{key: "k", command: "c", args: "{{}}", data: "A".repeat({})}}))", 2 * half),
      fmt::format(R"(() => ({{key: "k", command: "c", args: "{{}}".padEnd({}), data: "A".repeat({})}}))", half, half),
      // Escaped, a text within the limit grows past it.
      fmt::format(R"(() => ({{key: "k", command: "d", args: "{{}}", data: "\n".repeat({})}}))", half),
  };
  for (const std::string& maker : makers) {
    const auto text = read("", maker.c_str());
    ASSERT_FALSE(text) << maker;
    EXPECT_EQ(text.error(), limit_text) << maker;
  }
}

TEST_F(MessageReader, ReadsTheKeyAndNothingElse) {
  JSCValue* touched = jsc_context_evaluate(context_, "globalThis.touched = []; touched", -1);
  const struct {
    const char* message;
    bool carries;
  } cases[] = {
      {R"(({key: "k", get command() { touched.push("command"); return "c"; }}))", true},
      {R"(({key: "k2", get args() { touched.push("args"); return "{}"; }}))", false},
      {R"(({key: ["k"]}))", false},
      {R"(({}))", false},
      {R"("k")", false},
      {R"(null)", false},
  };
  for (const auto& c : cases) {
    JSCValue* message = jsc_context_evaluate(context_, c.message, -1);
    EXPECT_EQ(carries_key(message, "k"), c.carries) << c.message;
    g_object_unref(message);
  }
  JSCValue* count = jsc_value_object_get_property(touched, "length");
  EXPECT_EQ(jsc_value_to_int32(count), 0);
  g_object_unref(count);
  g_object_unref(touched);
}

}  // namespace
}  // namespace kovel::shell::gtk
