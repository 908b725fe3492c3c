#include "config/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "config/default_icon.h"
#include "support/node_oracle.h"
#include "support/temporary_folder.h"

namespace kovel::config {
namespace {

using testing::read_text;
using testing::shell_quote;

const std::filesystem::path source_assets = std::filesystem::path(KOVEL_SOURCE_DIR) / "assets";
const std::filesystem::path built_assets = KOVEL_ASSETS_BUILD_DIR;

constexpr std::string_view persian_name = "تبو";
constexpr std::string_view persian_tagline = "سکوی ویدیو و رسانه";

const AssetProvider& embedded() {
  static const AssetProvider provider(embedded_asset_table());
  return provider;
}

std::string asset(std::string_view key) {
  std::optional<std::string> body = embedded().get(key);
  return body ? *body : std::string();
}

std::span<const unsigned char> stored_stream(std::string_view key) {
  for (const AssetEntry& entry : embedded().listing()) {
    if (entry.key == key) return entry.stream;
  }
  ADD_FAILURE() << "no stored stream for " << key;
  return {};
}

TEST(EmbeddedAssets, EveryKeyDecompressesToItsFile) {
  const std::map<std::string_view, std::filesystem::path> files = {
      {"/index.html", source_assets / "index.html"},
      {"/vazirmatn.woff2", source_assets / "vazirmatn.woff2"},
      {"/icon.png", built_assets / "icon.png"},
      {"/splash.html", built_assets / "splash.html"},
  };
  std::set<std::string_view> listed;
  for (const AssetEntry& entry : embedded().listing()) listed.insert(entry.key);
  EXPECT_EQ(listed, (std::set<std::string_view>{"/index.html", "/vazirmatn.woff2", "/icon.png", "/splash.html"}));

  for (const auto& [key, file] : files) {
    SCOPED_TRACE(key);
    const std::string expected = read_text(file);
    ASSERT_FALSE(expected.empty()) << file;
    const std::optional<std::string> body = embedded().get(key);
    ASSERT_TRUE(body.has_value());
    EXPECT_TRUE(*body == expected) << "decompressed " << body->size() << " bytes, file has " << expected.size();
  }
}

TEST(EmbeddedAssets, KeysMatchExactly) {
  const std::string_view near_misses[] = {"/SPLASH.HTML",
                                          "/Splash.html",
                                          "splash.html",
                                          "/splash",
                                          "/splash.html/",
                                          "/",
                                          "",
                                          "/index.htm",
                                          std::string_view("/icon.png\0", 10)};
  for (std::string_view key : near_misses) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(embedded().get(key).has_value());
  }
  EXPECT_TRUE(embedded().policy_hashes("/splash.html").empty());
  EXPECT_TRUE(embedded().policy_hashes("/index.html").empty());
}

TEST(ServeLocal, RequestPathsFindTheirAsset) {
  struct Case {
    std::string_view path;
    std::string_view served;
    std::string_view content_type;
  };
  const Case cases[] = {
      {"/splash.html", "/splash.html", "text/html"},
      {"/splash", "/splash.html", "text/html"},
      {"/splash/", "/splash.html", "text/html"},
      {"/splash//", "/splash.html", "text/html"},
      {"/splash.html?x#y", "/splash.html", "text/html"},
      {"/splash.html#y?x", "/splash.html", "text/html"},
      {"/splash?standalone=1", "/splash.html", "text/html"},
      {"//splash.html", "/splash.html", "text/html"},
      {"/%73plash.html", "/splash.html", "text/html"},
      {"/splash%2ehtml", "/splash.html", "text/html"},
      {"/%2Fsplash", "/splash.html", "text/html"},
      {"/\\splash.html", "/splash.html", "text/html"},
      {"/%5Csplash", "/splash.html", "text/html"},
      {"splash.html", "/splash.html", "text/html"},
      {"/icon.png", "/icon.png", "image/png"},
      {"/vazirmatn.woff2", "/vazirmatn.woff2", "application/font-woff"},
      {"/vazirmatn.woff2?v=33", "/vazirmatn.woff2", "application/font-woff"},
      {"/index.html", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"//", "/index.html", "text/html"},
      {"?x", "/index.html", "text/html"},
      {"/nothing-here", "/index.html", "text/html"},
      {"/icon", "/index.html", "text/html"},
      {"/Splash", "/index.html", "text/html"},
      {"/SPLASH.HTML", "/index.html", "text/html"},
      {"/../splash.html", "/index.html", "text/html"},
      {"/./splash.html", "/index.html", "text/html"},
      {"/assets/..\\splash.html", "/index.html", "text/html"},
      {"/splash%", "/index.html", "text/html"},
      {"/%zzsplash", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<LocalResponse> response = serve_local(embedded(), c.path);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->body == asset(c.served)) << "expected " << c.served;
    EXPECT_EQ(response->content_type, c.content_type);
  }
}

// A table of our own making, with the index page intact and the splash
// page's stream replaced.
AssetProvider with_splash_stream(std::span<const unsigned char> splash) {
  return AssetProvider(AssetTable({{"/index.html", stored_stream("/index.html")}, {"/splash.html", splash}}));
}

TEST(ServeLocal, AStreamThatDoesNotDecompressCountsAsMissing) {
  const std::span<const unsigned char> splash = stored_stream("/splash.html");
  std::vector<unsigned char> cut_short(splash.begin(), splash.end() - 8);
  std::vector<unsigned char> trailing(splash.begin(), splash.end());
  trailing.push_back(0);
  std::vector<unsigned char> flipped(splash.begin(), splash.end());
  flipped[flipped.size() / 2] ^= 0x5a;
  const std::string text = "<!DOCTYPE html>";
  const std::vector<unsigned char> plain(text.begin(), text.end());

  const std::map<std::string, std::vector<unsigned char>> broken = {{"cut short", cut_short},
                                                                    {"trailing byte", trailing},
                                                                    {"flipped byte", flipped},
                                                                    {"not compressed", plain},
                                                                    {"empty", {}}};
  for (const auto& [name, stream] : broken) {
    SCOPED_TRACE(name);
    const AssetProvider provider = with_splash_stream(stream);
    EXPECT_FALSE(provider.get("/splash.html").has_value());
    const std::optional<LocalResponse> response = serve_local(provider, "/splash");
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->body == asset("/index.html"));
  }
  EXPECT_TRUE(with_splash_stream(splash).get("/splash.html") == asset("/splash.html"));
}

TEST(ServeLocal, TriesTheKeyThenPageThenFolderIndexThenTheIndexPage) {
  const auto index = stored_stream("/index.html");
  const auto icon = stored_stream("/icon.png");
  const auto splash = stored_stream("/splash.html");
  const auto font = stored_stream("/vazirmatn.woff2");
  const AssetProvider provider(AssetTable({{"/index.html", index},
                                           {"/a", icon},
                                           {"/a.html", splash},
                                           {"/a/index.html", font},
                                           {"/b.html", splash},
                                           {"/b/index.html", font},
                                           {"/c/index.html", font}}));

  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/a", "/icon.png"},         {"/b", "/splash.html"}, {"/c", "/vazirmatn.woff2"},
      {"/c/", "/vazirmatn.woff2"}, {"/d", "/index.html"},  {"/a/index", "/vazirmatn.woff2"},
  };
  for (const auto& [path, served] : cases) {
    SCOPED_TRACE(path);
    const std::optional<LocalResponse> response = serve_local(provider, path);
    ASSERT_TRUE(response.has_value());
    EXPECT_TRUE(response->body == asset(served)) << "expected " << served;
  }
}

TEST(ServeLocal, NotFoundOnlyWithoutAnIndexPage) {
  const AssetProvider provider(AssetTable({{"/splash.html", stored_stream("/splash.html")}}));
  EXPECT_FALSE(serve_local(provider, "/").has_value());
  EXPECT_FALSE(serve_local(provider, "/nothing-here").has_value());
  EXPECT_TRUE(serve_local(provider, "/splash").has_value());

  const std::string garbage = "not brotli";
  const std::vector<unsigned char> broken(garbage.begin(), garbage.end());
  EXPECT_FALSE(serve_local(AssetProvider(AssetTable({{"/index.html", broken}})), "/").has_value());
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(EmbeddedAssets, IconIsA256PixelSquareRgbaPng) {
  const std::string png = asset("/icon.png");
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(big_endian(png, 8), 13u);  // the IHDR chunk comes first
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(big_endian(png, 16), 256u);
  EXPECT_EQ(big_endian(png, 20), 256u);
  EXPECT_EQ(png[24], 8) << "bits per channel";
  EXPECT_EQ(png[25], 6) << "colour type RGBA";
}

TEST(DefaultIcon, IsTheEyeOnATransparentGround) {
  static_assert(default_icon_rgba.size() == 1024);
  int clear = 0;
  int opaque = 0;
  for (std::size_t alpha = 3; alpha < default_icon_rgba.size(); alpha += 4) {
    clear += default_icon_rgba[alpha] == 0;
    opaque += default_icon_rgba[alpha] == 255;
  }
  EXPECT_EQ(clear, 178);
  EXPECT_EQ(opaque, 32);
  for (std::size_t corner : {0u, 15u, 240u, 255u}) {
    EXPECT_EQ(default_icon_rgba[corner * 4 + 3], 0) << "corner pixel " << corner;
  }
}

struct Tag {
  std::string name;  // "/div" for an end tag
  std::map<std::string, std::string> attributes;
  std::size_t end;  // just after the ">"
};

// Enough of an HTML tokenizer for the page: no "<" stands in its texts,
// style or script, and every attribute value is double-quoted.
std::vector<Tag> tags_of(const std::string& html) {
  constexpr std::string_view space = " \t\n";
  std::vector<Tag> tags;
  for (std::size_t open = html.find('<'); open != std::string::npos; open = html.find('<', open + 1)) {
    const std::size_t close = html.find('>', open);
    if (close == std::string::npos) break;
    const std::string_view inside = std::string_view(html).substr(open + 1, close - open - 1);
    std::size_t at = std::min(inside.find_first_of(space), inside.size());
    Tag tag{std::string(inside.substr(0, at)), {}, close + 1};
    while ((at = inside.find_first_not_of(space, at)) != std::string_view::npos) {
      const std::size_t name_end = std::min(inside.find_first_of("= \t\n", at), inside.size());
      std::string& value = tag.attributes[std::string(inside.substr(at, name_end - at))];
      at = name_end;
      if (inside.substr(at).starts_with("=\"")) {
        const std::size_t value_end = std::min(inside.find('"', at + 2), inside.size());
        value = inside.substr(at + 2, value_end - at - 2);
        at = value_end + 1;
      }
    }
    tags.push_back(std::move(tag));
  }
  return tags;
}

// The text from the end of the first `name` tag to the next tag.
std::string text_after(const std::string& html, const std::vector<Tag>& tags, std::string_view name) {
  const auto tag = std::find_if(tags.begin(), tags.end(), [&](const Tag& t) { return t.name == name; });
  if (tag == tags.end()) return "(no " + std::string(name) + ")";
  return html.substr(tag->end, html.find('<', tag->end) - tag->end);
}

class SplashPage : public ::testing::Test {
 protected:
  const std::string page = asset("/splash.html");
  const std::vector<Tag> tags = tags_of(page);
};

TEST_F(SplashPage, DocumentIsPersianRightToLeftUtf8) {
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  ASSERT_GE(tags.size(), 4u);
  EXPECT_EQ(tags[1].name, "html");
  EXPECT_EQ(tags[1].attributes, (std::map<std::string, std::string>{{"lang", "fa"}, {"dir", "rtl"}}));
  EXPECT_EQ(tags[2].name, "head");
  EXPECT_EQ(tags[3].name, "meta");
  EXPECT_EQ(tags[3].attributes, (std::map<std::string, std::string>{{"charset", "utf-8"}}));
  EXPECT_EQ(text_after(page, tags, "title"), persian_name);
  EXPECT_EQ(persian_name.size(), 6u);
}

TEST_F(SplashPage, BodyHoldsTheMarkTheTextsTheBarAndTheScript) {
  const auto body = std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.name == "body"; });
  ASSERT_NE(body, tags.end());
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> seen;
  for (auto tag = body + 1; tag != tags.end() && tag->name != "/body"; ++tag) {
    seen.emplace_back(tag->name, tag->attributes);
  }
  const decltype(seen) expected = {
      {"div", {{"class", "wrap"}}},
      {"img", {{"class", "mark"}, {"src", "icon.png"}, {"alt", ""}}},
      {"h1", {{"id", "n"}}},
      {"/h1", {}},
      {"small", {{"id", "e"}}},
      {"/small", {}},
      {"/div", {}},
      {"div", {{"class", "bar"}}},
      {"div", {}},
      {"/div", {}},
      {"/div", {}},
      {"script", {}},
      {"/script", {}},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(text_after(page, tags, "h1"), persian_name);
  EXPECT_EQ(text_after(page, tags, "small"), persian_tagline);
}

TEST_F(SplashPage, FilesItAsksForAreServed) {
  EXPECT_NE(page.find(R"(font-family: "Vazirmatn";)"), std::string::npos);
  EXPECT_NE(page.find(R"(src: url("vazirmatn.woff2") format("woff2");)"), std::string::npos);
  EXPECT_NE(page.find("font-weight: 100 900;"), std::string::npos);
  EXPECT_NE(page.find(R"(font-family: "Vazirmatn", "Segoe UI", Tahoma, sans-serif;)"), std::string::npos);
  const std::optional<LocalResponse> font = serve_local(embedded(), "/vazirmatn.woff2");
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->content_type, "application/font-woff");
  const std::optional<LocalResponse> icon = serve_local(embedded(), "/icon.png");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->content_type, "image/png");
}

// Runs the page's script in Node against a small stand-in for the document,
// once for each setting of the page global and the browser's language.
constexpr std::string_view language_harness = R"js(
const vm = require("vm"), fs = require("fs");
const script = fs.readFileSync(process.argv[2], "utf8");
const { page, cases } = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
const results = cases.map(({ kvLang, browserLanguage }) => {
  const root = { lang: "fa", dir: "rtl" };
  const elements = { n: { textContent: page.name }, e: { textContent: page.tagline } };
  const document = { documentElement: root, title: page.name, getElementById: (id) => elements[id] };
  const context = { document, navigator: browserLanguage === null ? {} : { language: browserLanguage } };
  context.window = context;
  if (kvLang !== null) context.__KV_LANG = kvLang;
  vm.runInNewContext(script, context);
  return { lang: root.lang, dir: root.dir, title: document.title,
           name: elements.n.textContent, tagline: elements.e.textContent };
});
process.stdout.write(JSON.stringify(results));
)js";

class SplashScript : public SplashPage {
 protected:
  void SetUp() override {
    const std::string node = KOVEL_NODE;
    ASSERT_FALSE(node.empty()) << "node was not found when the build was configured";
    node_ = shell_quote(node);
    ASSERT_FALSE(dir_.empty());
    const std::size_t open = page.find("<script>");
    const std::size_t close = page.find("</script>");
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    write("splash.js", page.substr(open + 8, close - open - 8));
  }

  void write(const std::string& name, std::string_view text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // Exit status and standard output (with standard error after it).
  std::pair<int, std::string> run(const std::string& arguments) const {
    const std::string command = node_ + " " + arguments + " > " + shell_quote((dir_ / "out.txt").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    return {status, read_text(dir_ / "out.txt")};
  }
  std::string file(const std::string& name) const { return shell_quote((dir_ / name).string()); }

  const testing::TemporaryFolder temporary_{"kovel-splash-"};
  const std::filesystem::path dir_ = temporary_.path();
  std::string node_;
};

TEST_F(SplashScript, IsValidJavaScript) {
  const auto [status, output] = run("--check " + file("splash.js"));
  EXPECT_EQ(status, 0) << output;
}

TEST_F(SplashScript, LanguageDecidesTextsAndDirection) {
  struct Case {
    nlohmann::json kv_lang;           // null: the page global is not set
    nlohmann::json browser_language;  // null: the browser names none
    std::string lang, dir, name, tagline;
  };
  const std::string tobu = "Tobu", kovel = "Kovel", name(persian_name), tagline(persian_tagline);
  const std::vector<Case> cases = {
      {"en", "fa-IR", "en", "ltr", tobu, kovel},      {"en-US", nullptr, "en", "ltr", tobu, kovel},
      {"FA-IR", "en-US", "fa", "rtl", name, tagline}, {"fa", "de", "fa", "rtl", name, tagline},
      {"ar", "en", "ar", "rtl", tobu, kovel},         {"AR-EG", nullptr, "ar", "rtl", tobu, kovel},
      {"", "de-DE", "de", "ltr", tobu, kovel},        {nullptr, "en-GB", "en", "ltr", tobu, kovel},
      {nullptr, "fa", "fa", "rtl", name, tagline},    {"", nullptr, "fa", "rtl", name, tagline},
      {nullptr, nullptr, "fa", "rtl", name, tagline},
  };
  nlohmann::json request = {{"page", {{"name", name}, {"tagline", tagline}}}, {"cases", nlohmann::json::array()}};
  for (const Case& c : cases) {
    request["cases"].push_back({{"kvLang", c.kv_lang}, {"browserLanguage", c.browser_language}});
  }
  write("harness.js", language_harness);
  write("cases.json", request.dump());

  const auto [status, output] = run(file("harness.js") + " " + file("splash.js") + " " + file("cases.json"));
  ASSERT_EQ(status, 0) << output;
  const nlohmann::json results = nlohmann::json::parse(output, nullptr, false);
  ASSERT_TRUE(results.is_array()) << output;
  ASSERT_EQ(results.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("__KV_LANG " + c.kv_lang.dump() + ", browser " + c.browser_language.dump());
    EXPECT_EQ(results[i]["lang"], c.lang);
    EXPECT_EQ(results[i]["dir"], c.dir);
    EXPECT_EQ(results[i]["name"], c.name);
    EXPECT_EQ(results[i]["title"], c.name);
    EXPECT_EQ(results[i]["tagline"], c.tagline);
  }
}

}  // namespace
}  // namespace kovel::config
