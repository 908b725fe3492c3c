// The scope guard that keeps the main window on its own panel.
#include "page_scripts/page_scripts.h"

#include "page_scripts/page_script_run.h"

namespace kovel::page_scripts {
namespace {

// Checks when the scope guard in the page-script block sends a window back to its start address,
// and when it must leave it alone. The first test calls the decision function `__kvScopeTarget`
// directly, and the others load a page and look at `replaced`, the addresses the page was sent to.
// The guard limits repeated bounces with a count in storage, or in the `kvb` query parameter when
// storage cannot be used. The tests of that limit carry or plant the count between runs, because
// each run_page call starts a new document.
TEST(ScopeGuard, TargetSendsLauncherEntriesBackToTheStart) {
  struct Case {
    std::string start;
    std::string current;
    std::string referrer;
    std::string target;
  };
  std::string upper_host(config::web_host);
  // The cast is needed because toupper is undefined for negative char values.
  for (char& c : upper_host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string& s = start_address;
  const std::string& o = web_origin;
  // An empty target means stay. The launcher pages are the exact paths, so /home/ is not one.
  // `next`, `ticket`, `kovel_sso` and `signin` hold the window there even without a value, as a
  // sign-in may be under way. Another panel goes back only when the referrer is a launcher page.
  // Names are compared whole: media-videos is not the panel media-video, and browsers is not the
  // exempt browser. The start address comes back normalised, with a lower-case host and no :443.
  const Case cases[] = {
      {s, o, "", s},
      {s, o + "/", "", s},
      {s, o + "/index.html", "", s},
      {s, o + "/index.htm", "", s},
      {s, o + "/home", "", s},
      {s, o + "/?lang=fa#top", "", s},
      {"https://" + upper_host + ":443/app/media-video?standalone=1", o + "/", "", o + "/app/media-video?standalone=1"},
      {s, o + "/home/", "", ""},
      {s, o + "/?next=/app/x", "", ""},
      {s, o + "/?ticket=", "", ""},
      {s, o + "/index.html?kovel_sso", "", ""},
      {s, o + "/home?a=1&signin=1", "", ""},
      {s, o + "/app/media-video", "", ""},
      {s, o + "/app/media-video/watch/5", o + "/", ""},
      {s, o + "/app/media-videos", "", ""},
      {s, o + "/app/media-videos", o + "/", s},
      {s, o + "/app/terminal", o + "/index.html?x=1", s},
      {s, o + "/app/terminal", o + "/app/media-video", ""},
      {s, o + "/app/terminal", "https://other.example/", ""},
      {s, o + "/app/terminal", "not a url", ""},
      {s, "https://other.example/", "", ""},
      {s, "http://" + std::string(config::web_host) + "/", "", ""},
      {s, o + ":8443/", "", ""},
      {"not a url", o + "/", "", ""},
      {s, "not a url", "", ""},
      {o + "/app/", o + "/", "", ""},
      {o + "/app//x", o + "/", "", ""},
      {o + "/apps/x", o + "/", "", ""},
      {o + "/", o + "/home", "", ""},
      {o + "/app/browser", o + "/", "", ""},
      {o + "/app/browser/tab?x=1", o + "/home", o + "/", ""},
      {o + "/app/browsers", o + "/", "", o + "/app/browsers"},
      {"kovel://localhost/app/x", "kovel://localhost/", "", ""},
  };
  json steps = json::array();
  for (const Case& c : cases) steps.push_back(call("__kvScopeTarget", {c.start, c.current, c.referrer}));
  const json answer = run_page({{"href", panel_page}}, {block()}, steps);
  ASSERT_EQ(answer["results"].size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(answer["results"][i]["value"], cases[i].target)
        << cases[i].start << " | " << cases[i].current << " | " << cases[i].referrer;
  }
  // The page itself sits on its own panel, so any replacement here would mean that computing a
  // target also navigates.
  EXPECT_EQ(answer["replaced"], json::array());
}

// Sets the start address alone; the tests add a referrer, a frame or a fault on top of it.
json guarded_page(const std::string& href) { return {{"href", href}, {"panelUrl", start_address}}; }

TEST(ScopeGuard, ReplacesOnlyATopWindowWithAStartAddress) {
  struct Case {
    std::string name;
    json page;
    bool replaced;
  };
  json sub_frame = guarded_page(web_origin + "/");
  sub_frame["top"] = false;
  json no_panel = guarded_page(web_origin + "/");
  no_panel.erase("panelUrl");
  json empty_panel = guarded_page(web_origin + "/");
  empty_panel["panelUrl"] = "";
  json number_panel = guarded_page(web_origin + "/");
  number_panel["panelUrl"] = 5;
  // On a launcher page the path alone decides, so a referrer that throws when read must not stop
  // the bounce.
  json unreadable_referrer = guarded_page(web_origin + "/home");
  unreadable_referrer["referrerThrows"] = true;
  // The same path is used with two referrers below, which shows that the referrer alone turns the
  // outcome.
  json from_launcher = guarded_page(web_origin + "/app/terminal");
  from_launcher["referrer"] = web_origin + "/";
  json from_own_panel = guarded_page(web_origin + "/app/terminal");
  from_own_panel["referrer"] = panel_page;
  const Case cases[] = {
      {"launcher root", guarded_page(web_origin + "/"), true},
      {"launcher root with next", guarded_page(web_origin + "/?next=1"), false},
      {"own panel", guarded_page(panel_page + "/x"), false},
      {"sub-frame", sub_frame, false},
      {"no start address", no_panel, false},
      {"empty start address", empty_panel, false},
      {"start address not a string", number_panel, false},
      {"referrer unreadable", unreadable_referrer, true},
      {"reached from the launcher", from_launcher, true},
      {"reached from the own panel", from_own_panel, false},
  };
  for (const Case& c : cases) {
    const json answer = run_page(c.page, {block()}, json::array(), {"__KV_SCOPE_GUARD__", "__kvScopeTarget"});
    EXPECT_EQ(answer["replaced"], c.replaced ? json({start_address}) : json::array()) << c.name;
    // The guard and its function are installed even where nothing is replaced, sub-frames and
    // pages without a start address included.
    EXPECT_EQ(answer["globals"], json({{"__KV_SCOPE_GUARD__", true}, {"__kvScopeTarget", "function"}})) << c.name;
  }
}

TEST(ScopeGuard, BouncesAtMostThreeTimesInARowWithinFifteenSeconds) {
  json items = json::object();
  std::vector<std::size_t> replaced;
  // Storage from one document is handed to the next, as in one window that keeps landing on the
  // launcher. The first three bounce and the fourth stays.
  for (int document = 0; document < 4; ++document) {
    json page = guarded_page(web_origin + "/");
    page["items"] = items;
    // The block runs twice per document, yet a document must bounce and count once. Counting twice
    // would use up the limit by the second document.
    const json answer = run_page(page, {block(), block()});
    replaced.push_back(answer["replaced"].size());
    items = answer["storage"];
  }
  EXPECT_EQ(replaced, (std::vector<std::size_t>{1, 1, 1, 0}));
  const json record = json::parse(items["kovel.scope.bounce"].get<std::string>());
  EXPECT_EQ(record["n"], 3);
  EXPECT_NEAR(record["t"].get<double>(), static_cast<double>(now_ms()), 10000.0);
}

TEST(ScopeGuard, CountsOnlyAFreshWellFormedRecord) {
  // The stored record is made from the time of its own run, since a run of
  // the script can take seconds on a loaded machine.
  struct Case {
    std::function<std::string(std::int64_t now)> stored;
    bool replaced;
    int count_after;
  };
  // The inner lambda is called after this one has returned, so it has to hold `n` and `age` by
  // value.
  const auto record = [](json n, std::int64_t age) {
    return [n, age](std::int64_t now) { return json({{"n", n}, {"t", now - age}}).dump(); };
  };
  const auto text = [](std::string stored) { return [stored](std::int64_t) { return stored; }; };
  // With a count of 3, an age of 14 seconds still blocks, while 16 seconds starts again at 1. A
  // count of 2.9 still allows a bounce and is stored as the whole number 3. A string in `n` or
  // `t`, or JSON of another shape, counts as no record, so the window bounces and the count
  // restarts at 1.
  const Case cases[] = {
      {record(3, 1000), false, 3},
      {record(3, 14000), false, 3},
      {record(3, 16000), true, 1},
      {record(2, 1000), true, 3},
      {record(2.9, 1000), true, 3},
      {record("3", 1000), true, 1},
      {[](std::int64_t now) {
         return json({{"n", 3}, {"t", std::to_string(now)}}).dump();
       },
       true, 1},
      {text("null"), true, 1},
      {text("[3]"), true, 1},
  };
  for (const Case& c : cases) {
    json page = guarded_page(web_origin + "/");
    const std::string stored = c.stored(now_ms());
    page["items"] = {{"kovel.scope.bounce", stored}};
    const json answer = run_page(page, {block()});
    EXPECT_EQ(answer["replaced"], c.replaced ? json({start_address}) : json::array()) << stored;
    EXPECT_EQ(json::parse(answer["storage"]["kovel.scope.bounce"].get<std::string>())["n"], c.count_after) << stored;
  }
}

TEST(ScopeGuard, CountsInTheAddressWhenStorageFails) {
  struct Case {
    std::string query;
    std::string storage;  // "throws", or a stored value that is not JSON
    json replaced;
  };
  const json first = {start_address + "&kvb=1"};
  const json second = {start_address + "&kvb=2"};
  // The count in the address allows two bounces: none gives 1, 1 gives 2, and 2 or more stays.
  // With two `kvb` parameters the first is read, 12 is read whole and not as 1, an empty value
  // counts as none, and `akvb` is a different name. Stored text that does not parse is treated
  // like storage that throws, unlike the parsable but misshapen records above, which restart the
  // stored count.
  const Case cases[] = {
      {"", "throws", first},
      {"?kvb=1", "throws", second},
      {"?x=1&kvb=1&kvb=5", "throws", second},
      {"?kvb=2", "throws", json::array()},
      {"?x=1&kvb=12", "throws", json::array()},
      {"?kvb=", "throws", first},
      {"?akvb=5", "throws", first},
      {"?kvb=1", "not json {", second},
  };
  for (const Case& c : cases) {
    json page = guarded_page(web_origin + "/" + c.query);
    if (c.storage == "throws") {
      page["storage"] = "throws";
    } else {
      page["items"] = {{"kovel.scope.bounce", c.storage}};
    }
    const json answer = run_page(page, {block()});
    EXPECT_EQ(answer["replaced"], c.replaced) << c.query << " " << c.storage;
  }
}

TEST(ScopeGuard, NeverMovesAWindowStartedOnTheBrowserPanel) {
  // The referrer is the launcher for all three paths, so on another start panel each of them would
  // be sent back.
  for (const std::string path : {"/", "/home", "/app/terminal"}) {
    json page = guarded_page(web_origin + path);
    page["panelUrl"] = web_origin + "/app/browser?standalone=1";
    page["referrer"] = web_origin + "/";
    EXPECT_EQ(run_page(page, {block()})["replaced"], json::array()) << path;
  }
}

}  // namespace
}  // namespace kovel::page_scripts
