// The message reader in a script context of its own: no display needed.
#include "shell/gtk/message_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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
  std::optional<MessageText> read(const std::string& data,
                                  const char* maker = R"((data) => ({key: "k", command: "c", args: {data, n: 7}}))") {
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
    if (!apart) {
      ADD_FAILURE() << "every message here has a JSON text";
      return false;
    }
    if (!apart->data) {
      EXPECT_EQ(json::parse(apart->json_text)["args"]["data"], data) << "the text left whole";
      return false;
    }
    EXPECT_TRUE(rules) << "the rules refuse what the engine took: " << data.substr(data.size() - 12);
    if (rules) {
      EXPECT_TRUE(std::equal(rules->begin(), rules->end(), apart->data->begin(), apart->data->end()));
    }
    EXPECT_EQ(json::parse(apart->json_text), json::parse(R"({"key":"k","command":"c","args":{"n":7}})"));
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
      {"", Road::taken},          {"QUI=", Road::taken},     {"QQ==", Road::taken},     {" \t\r\n", Road::taken},
      {"QU I\n", Road::either},   {"QUI", Road::either},     {"QQ", Road::either},      {"QR", Road::either},
      {"Q", Road::either},        {"QUI=x", Road::either},   {"QUJD=", Road::either},   {"QQ=", Road::either},
      {"QUI=QUI=", Road::either}, {"-_", Road::either},      {"\v", Road::either},      {"\f", Road::left},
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

TEST_F(MessageReader, LeavesEveryOtherMessageWholeOrWithoutAText) {
  std::mt19937 random(5);
  const std::string body = random_symbols(20000, random);
  const struct {
    const char* what;
    std::string data;
    const char* maker;
    bool has_text;
  } cases[] = {
      {"a short text", body.substr(0, 1000), R"((data) => ({key: "k", command: "c", args: {data}}))", true},
      {"a command that takes its data as it is", body, R"((data) => ({key: "k", command: "d", args: {data}}))", true},
      {"another member beside key, command and args", body,
       R"((data) => ({key: "k", command: "c", args: {data}, bytes: [1]}))", true},
      {"arguments that are a list", body, R"((data) => ({key: "k", command: "c", args: Object.assign([], {data})}))",
       true},
      {"a text that could pass the payload limit", std::string((32u << 20) + 1, 'A'),
       R"((data) => ({key: "k", command: "c", args: {data}}))", true},
      {"arguments with no JSON text", body, R"((data) => ({key: "k", command: "c", args: {data, n: 1n}}))", false},
      {"a cycle", body, R"((data) => { const message = {key: "k", command: "c", args: {data}}; message.self = message; return message; })", false},
  };
  for (const auto& c : cases) {
    const auto text = read(c.data, c.maker);
    EXPECT_EQ(text.has_value(), c.has_text) << c.what;
    if (text) {
      EXPECT_FALSE(text->data) << c.what;
    }
  }
}

}  // namespace
}  // namespace kovel::shell::gtk
