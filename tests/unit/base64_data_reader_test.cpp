// The chunk reader in a script context of its own: no display needed.
#include "shell/gtk/base64_data_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

// Under LeakSanitizer: the script engine keeps its caches until the process
// ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk-4.1.so\n"; }

namespace kovel::shell::gtk {
namespace {

using nlohmann::json;

// The engine's decoder takes a chunk's text only where it reads it exactly
// as the chunk rules do; every other text is left to the rules themselves.
class Base64DataReader : public ::testing::Test {
 protected:
  Base64DataReader()
      : context_(jsc_context_new()),
        make_(jsc_context_evaluate(context_, R"((data) => ({key: "k", command: "c", args: {data, n: 7}}))", -1)) {}
  ~Base64DataReader() override {
    g_object_unref(make_);
    g_object_unref(context_);
  }

  std::optional<MessageWithData> read(const std::string& data) {
    JSCValue* text = jsc_value_new_string(context_, data.c_str());
    JSCValue* message = jsc_value_function_call(make_, JSC_TYPE_VALUE, text, G_TYPE_NONE);
    auto read = read_base64_data_apart(message);
    g_object_unref(message);
    g_object_unref(text);
    return read;
  }

  // The read agrees with the rules, or leaves the text to them; answers
  // whether it took the text.
  bool agrees(const std::string& data) {
    const auto rules = base64::decode_chunk(data);
    const auto apart = read(data);
    if (!apart) return false;
    EXPECT_TRUE(rules) << "the rules refuse what the engine took: " << data.substr(data.size() - 12);
    if (rules) {
      EXPECT_TRUE(std::equal(rules->begin(), rules->end(), apart->data.begin(), apart->data.end()));
    }
    EXPECT_EQ(json::parse(apart->json_text), json::parse(R"({"key":"k","command":"c","args":{"n":7}})"));
    return true;
  }

  JSCContext* context_;
  JSCValue* make_;
};

TEST_F(Base64DataReader, DecodesOnlyWhatTheChunkRulesReadAlike) {
  std::mt19937 random(3);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string body;
  while (body.size() < 20000) body += alphabet[random() % 64];

  struct Case {
    std::string tail;
    bool taken;
  };
  const Case cases[] = {
      {"", true},         {"QUI", true},   {"QQ", true},  {"QUI=", true},       {"QQ==", true},  {" \t\r\n", true},
      {"QU I\n", true},   {"QR", true},    {"Q", false},  {"QUI=x", false},     {"QUJD=", false}, {"QQ=", false},
      {"\f", false},      {"-_", false},   {"\v", false}, {"QUI=QUI=", false}, {"\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(agrees(body + c.tail), c.taken) << c.tail;
  }

  // Random tails over symbols, padding, white space and strays.
  const std::string symbols = "AQgw+/=  \t\n\r\f-.";
  int taken = 0;
  for (int round = 0; round < 400; ++round) {
    std::string tail;
    for (std::size_t length = random() % 9; length > 0; --length) tail += symbols[random() % symbols.size()];
    taken += agrees(body + tail);
  }
  EXPECT_GT(taken, 50) << "the engine's road is taken at all";

  EXPECT_FALSE(read(body.substr(0, 1000))) << "a short text goes the usual way";
}

}  // namespace
}  // namespace kovel::shell::gtk
