// The scripts' texts as the shell embeds them, and the string literals it
// writes into pages, read back by Node.
#include "page_scripts/page_scripts.h"

#include "page_scripts/page_script_run.h"

namespace kovel::page_scripts {
namespace {

TEST(PageScriptTexts, EveryScriptAndEveryFilledTextPassesNodeCheck) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(scripts_dir)) {
    if (entry.path().extension() == ".js") files.push_back(entry.path());
  }
  ASSERT_FALSE(files.empty());

  const testing::TemporaryFolder temporary("kovel-page-scripts-");
  const std::filesystem::path& dir = temporary.path();
  const std::pair<std::string, std::string> filled[] = {
      {"bridge.js", testing::page_bridge("a \"key\" \\ with </script> and\nlines")},
      {"block.js", block()},
  };
  for (const auto& [name, text] : filled) {
    std::ofstream(dir / name, std::ios::binary) << text;
    files.push_back(dir / name);
  }
  for (const auto& file : files) EXPECT_TRUE(node_accepts(file)) << file;
}

TEST(PageScriptTexts, TheBlockIsTheFourScriptsInOrderWithOnlyTheDomainFilledIn) {
  const std::string placeholder = "\"__KOVEL_PLATFORM_DOMAIN__\"";
  const auto source = [&](const char* name) { return testing::read_text(scripts_dir / name); };
  const auto with_domain = [&](const char* name) {
    std::string text = source(name);
    EXPECT_NE(text.find(placeholder), std::string::npos) << name;
    if (text.find(placeholder) != std::string::npos)
      text.replace(text.find(placeholder), placeholder.size(), js_string(platform_domain));
    return text;
  };

  EXPECT_EQ(block(), with_domain("desktop_bridge.js") + source("scope_guard.js") + with_domain("app_store_bridge.js") +
                         source("app_ready.js"));
  EXPECT_EQ(&block(), &block());
}

TEST(JsString, WritesTheEscapedFormOfEachCharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20",
       R"("https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"'single'", R"("'single'")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {std::string("\0", 1), R"("\0")"},
      // \0 before a digit would be an octal escape.
      {std::string("\0"
                   "7",
                   2),
       R"("\u{0}7")"},
      {"\x01\x1B\x1F\x7F", R"("\u{1}\u{1b}\u{1f}\u{7f}")"},
      {"\xC2\x85\xC2\xA0", R"("\u{85}\u{a0}")"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", R"("line\u{2028}para\u{2029}")"},
      {"\xE2\x80\x8B\xE2\x80\x8F\xEF\xBB\xBF", R"("\u{200b}\u{200f}\u{feff}")"},
      {"\xEE\x80\x80\xEF\xB7\x90\xEF\xBF\xBF", R"("\u{e000}\u{fdd0}\u{ffff}")"},
      {"</script><!--", R"("\u{3c}/script>\u{3c}!--")"},
      {"a > b & c", R"("a > b & c")"},
      {"\xD8\xAA\xD8\xA8\xD9\x88 fa-IR", "\"\xD8\xAA\xD8\xA8\xD9\x88 fa-IR\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"a\xFF"
       "b",
       "\"a" + replacement + "b\""},
      {"\xE2\x82", "\"" + replacement + "\""},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(js_string(text), literal) << text;
}

TEST(JsString, NodeReadsEachLiteralBackAsItsText) {
  std::vector<std::string> texts = {
      "say \"hi\" \\ 'there'",
      std::string("\0"
                  "1\0\0"
                  "9",
                  5),
      "a\tb\rc\nd\x0B\x0C\x08",
      "</script></SCRIPT><!-- -->",
      "\xE2\x80\xA8\xE2\x80\xA9",
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
      "\xD8\xAA\xD8\xA8\xD9\x88",
      "a\xFF\xC0\xAF"
      "b",
      "\\u{41}\\x41\\n${x}`",
  };
  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) every_ascii += static_cast<char>(c);
  texts.push_back(every_ascii);

  json literals = json::array();
  for (const std::string& text : texts) literals.push_back(js_string(text));
  const json answer = oracle("js_literal_oracle.mjs", {{"literals", literals}});
  ASSERT_EQ(answer["values"].size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const json& read = answer["values"][i];
    ASSERT_TRUE(read["ok"].get<bool>()) << literals[i] << ": " << read.value("error", "");
    EXPECT_EQ(read["value"], utf8::replace_invalid(texts[i])) << literals[i];
    const std::string literal = literals[i];
    for (const char* unsafe : {"<", "\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
      EXPECT_EQ(literal.find(unsafe), std::string::npos) << literal;
    }
  }
}

std::string encode(char32_t c) {
  std::string out;
  if (c < 0x80) return out += static_cast<char>(c), out;
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

TEST(JsString, EscapesExactlyTheCodePointsNodeCountsUnprintable) {
  json ours = json::array();
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == U'<') continue;
    if (js_string(encode(c)).rfind("\"\\u{", 0) != 0) continue;
    const auto code = static_cast<std::uint32_t>(c);
    if (!ours.empty() && ours.back()[1] == code - 1) {
      ours.back()[1] = code;
    } else {
      ours.push_back({code, code});
    }
  }
  EXPECT_EQ(ours, oracle("js_literal_oracle.mjs", {{"unprintable", true}})["ranges"]);
}

}  // namespace
}  // namespace kovel::page_scripts
