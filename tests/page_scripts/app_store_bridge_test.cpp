// The app-store bridge: its requests, the download it feeds the shell in
// blocks, and the state each install job ends in.
#include "page_scripts/page_scripts.h"

#include "page_scripts/page_script_run.h"

namespace kovel::page_scripts {
namespace {

const std::string store_page = web_origin + "/app/bodrin-desktop";

json store_request(json data, const std::string& origin = web_origin, const std::string& source = "self") {
  data["kovelBodrin"] = 1;
  return {{"message", {{"data", std::move(data)}, {"origin", origin}, {"source", source}}}};
}

json store_reply(json fields) {
  fields["kovelBodrinReply"] = 1;
  return {{"to", "self"}, {"message", std::move(fields)}, {"targetOrigin", web_origin}};
}

const json hello_reply = store_reply({{"op", "hello"}, {"ok", true}});

json store_page_setup(json answers = json::object(), const std::string& href = store_page) {
  return {{"href", href}, {"api", true}, {"answers", std::move(answers)}};
}

TEST(AppStoreBridge, SaysHelloOnceOnlyOnTheAppStorePageOfAShell) {
  const std::pair<json, json> cases[] = {
      {store_page_setup(), json::array({hello_reply})},
      {store_page_setup({}, store_page + "/apps?x=1"), json::array({hello_reply})},
      {{{"href", store_page}, {"ipc", true}}, json::array({hello_reply})},
      {{{"href", store_page}}, json::array()},
      {store_page_setup({}, web_origin + "/app/bodrin-desktopx"), json::array()},
      {store_page_setup({}, web_origin + "/app/media-video"), json::array()},
  };
  for (const auto& [page, posted] : cases) {
    // Evaluated twice, as a re-run initialization script would.
    EXPECT_EQ(run_page(page, {block(), block()})["posted"], posted) << page;
  }
}

TEST(AppStoreBridge, ListensOnlyToMarkedRequestsOfItsOwnWindowAndOrigin) {
  json hello = store_request({{"op", "hello"}});
  json unmarked = hello;
  unmarked["message"]["data"]["kovelBodrin"] = "1";
  const json steps = {
      store_request({{"op", "hello"}}, web_origin, "other"),
      store_request({{"op", "hello"}}, "https://evil.example"),
      store_request({{"op", "hello"}}, "https://sub." + platform_domain),
      store_request({{"op", "installed"}, {"id", 1}}, "null", "other"),
      unmarked,
      {{"message", {{"data", nullptr}, {"origin", web_origin}, {"source", "self"}}}},
      store_request({{"op", "unknown"}}),
      store_request({{"op", "cancel"}, {"key", "none"}}),
      hello,
  };
  const json answer = run_page(store_page_setup(), {block()}, steps);
  EXPECT_EQ(answer["posted"], json::array({hello_reply, hello_reply}));
  EXPECT_EQ(answer["calls"], json::array());
}

TEST(AppStoreBridge, RefusesEveryAddressOutsideThePlatformDomain) {
  const std::string refused[] = {
      "http://" + platform_domain + "/a.exe",
      "https://evil.example/a.exe",
      "https://" + platform_domain + ".evil.example/a.exe",
      "https://evil" + platform_domain + "/a.exe",
      "https://evil.example/" + platform_domain + "/a.exe",
      "https://evil.example/?u=https://" + platform_domain + "/a.exe",
      "https://" + platform_domain + ":8443/a.exe",
      "https://a_b." + platform_domain + "/a.exe",
      "//evil.example/a.exe",
      "javascript:alert(1)//" + platform_domain + "/",
  };
  for (const std::string& url : refused) {
    const json answer =
        run_page(store_page_setup(), {block()}, {store_request({{"op", "install"}, {"key", "k"}, {"url", url}})});
    EXPECT_EQ(
        answer["posted"],
        json::array(
            {hello_reply,
             store_reply({{"op", "state"}, {"key", "k"}, {"state", "failed"}, {"reason", "not a Kovel address"}})}))
        << url;
    EXPECT_EQ(answer["calls"], json::array()) << url;
  }
}

// The stand-in page has no fetch: an accepted address gets as far as the
// download, which fails, and the slot is emptied.
TEST(AppStoreBridge, AcceptsPlatformAddressesAndEmptiesTheSlotWhenAJobFails) {
  const std::string accepted[] = {
      "https://" + platform_domain + "/a.exe",
      "HTTPS://Deep.Sub-1." + platform_domain + "/dl/a.exe?x=1",
      "/files/a.exe",
      "a.exe",
  };
  for (const std::string& url : accepted) {
    const json answer = run_page(store_page_setup({{"kovel_bodrin_cancel", {{"resolve", nullptr}}}}), {block()},
                                 {store_request({{"op", "install"}, {"key", "k"}, {"url", url}, {"size", 10}})});
    const json& posted = answer["posted"];
    ASSERT_EQ(posted.size(), 3u) << url;
    EXPECT_EQ(posted[1], store_reply({{"op", "state"}, {"key", "k"}, {"state", "downloading"}})) << url;
    EXPECT_EQ(posted[2]["message"]["state"], "failed") << url;
    EXPECT_NE(posted[2]["message"]["reason"], "not a Kovel address") << url;
    EXPECT_EQ(answer["calls"],
              json::array({{{"via", "api"}, {"command", "kovel_bodrin_cancel"}, {"args", json::object()}}}))
        << url;
  }
}

TEST(AppStoreBridge, ForwardsInstalledListsAndLaunches) {
  const json apps = json::array({{{"key", "k"}, {"name", "Kovel Tool"}}});
  const json answers = {{"kovel_bodrin_installed", {{"resolve", apps}}},
                        {"kovel_bodrin_launch", {{"resolve", nullptr}}}};
  const json answer = run_page(store_page_setup(answers), {block()},
                               {store_request({{"op", "installed"}, {"id", 1}}),
                                store_request({{"op", "launch"}, {"id", 2}, {"path", "C:\\Kovel\\tool.exe"}}),
                                store_request({{"op", "launch"}, {"id", 3}})});
  EXPECT_EQ(answer["posted"],
            json::array({hello_reply, store_reply({{"op", "installed"}, {"id", 1}, {"apps", apps}}),
                         store_reply({{"op", "launched"}, {"id", 2}}), store_reply({{"op", "launched"}, {"id", 3}})}));
  EXPECT_EQ(answer["calls"], json::array({api_call("kovel_bodrin_installed"),
                                          api_call("kovel_bodrin_launch", {{"path", "C:\\Kovel\\tool.exe"}}),
                                          api_call("kovel_bodrin_launch", {{"path", ""}})}));

  const json failing = {{"kovel_bodrin_installed", {{"resolve", "not a list"}}},
                        {"kovel_bodrin_launch", {{"reject", "not a Kovel program"}}}};
  const json failed = run_page(
      store_page_setup(failing), {block()},
      {store_request({{"op", "installed"}, {"id", 4}}), store_request({{"op", "launch"}, {"id", 5}, {"path", "x"}})});
  EXPECT_EQ(failed["posted"],
            json::array({hello_reply, store_reply({{"op", "installed"}, {"id", 4}, {"apps", json::array()}}),
                         store_reply({{"op", "launched"}, {"id", 5}, {"error", "not a Kovel program"}})}));
}

// An install job against a stand-in fetch; every command answers at once.
json install_job(json response, json request, json answers = json::object()) {
  json defaults = {{"kovel_bodrin_begin", {{"resolve", "/tmp/kovel-bodrin/x"}}},
                   {"kovel_bodrin_chunk", {{"resolve", 0}}},
                   {"kovel_bodrin_install", {{"resolve", {{"exit", 0}}}}},
                   {"kovel_bodrin_cancel", {{"resolve", nullptr}}}};
  if (answers.is_object()) defaults.update(answers);
  json page = store_page_setup(defaults);
  page["fetch"] = std::move(response);
  request["op"] = "install";
  if (!request.contains("key")) request["key"] = "k";
  return run_page(page, {block()}, {store_request(std::move(request))});
}

json job_state(const std::string& value, json more = json::object()) {
  json fields = {{"op", "state"}, {"key", "k"}, {"state", value}};
  fields.update(more);
  return store_reply(std::move(fields));
}

json final_progress(std::uint64_t received, std::uint64_t total) {
  return store_reply({{"op", "progress"}, {"key", "k"}, {"received", received}, {"total", total}, {"rate", 0}});
}

TEST(AppStoreBridge, FeedsADownloadToTheShellInBlocksThatDecodeBackWhole) {
  // One read far larger than a block, as the engine hands over what piled up.
  const std::uint64_t size = 5 * 1024 * 1024 + 3;
  const json answer = install_job({{"status", 200}, {"length", size}, {"pieces", {size}}},
                                  {{"url", "/files/Tool%20Setup.exe?v=2"}, {"size", size}, {"kind", "exe"}});
  EXPECT_EQ(answer["fetched"],
            json::array({{{"address", web_origin + "/files/Tool%20Setup.exe?v=2"}, {"credentials", "include"}}}));
  EXPECT_EQ(answer["posted"],
            json::array({hello_reply, job_state("downloading"), final_progress(size, size), job_state("verifying"),
                         job_state("installing"), job_state("installed", {{"path", ""}})}));
  const json& calls = answer["calls"];
  ASSERT_EQ(calls.size(), 13u) << "begin, eleven blocks, install";
  EXPECT_EQ(calls[0], api_call("kovel_bodrin_begin", {{"filename", "Tool Setup.exe"}, {"total", size}}));
  std::vector<std::size_t> blocks;
  for (int i = 1; i <= 11; ++i) {
    ASSERT_EQ(calls[i]["command"], "kovel_bodrin_chunk");
    const auto bytes = base64::decode(calls[i]["args"]["data"].get<std::string>());
    ASSERT_TRUE(bytes) << "padding only at the end of a block";
    EXPECT_TRUE(std::all_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b == 1; }));
    blocks.push_back(bytes->size());
  }
  std::vector<std::size_t> expected(10, 512u << 10);
  expected.push_back(3);
  EXPECT_EQ(blocks, expected);
  EXPECT_EQ(calls[12], api_call("kovel_bodrin_install", {{"kind", "exe"}}));
}

// The next block goes out while the shell takes the one before, never more
// than two at once, and the body is not read on before every answer came.
TEST(AppStoreBridge, KeepsAtMostTwoBlocksInFlightAndReadsOnlyWhenAllAreAnswered) {
  const std::uint64_t size = 3 * 1024 * 1024;
  const json answer = install_job({{"status", 200}, {"length", size}, {"pieces", {size, 100}}},
                                  {{"url", "/files/a.exe"}, {"size", size + 100}},
                                  {{"kovel_bodrin_chunk", {{"resolve", 0}, {"later", true}}}});
  int in_flight = 0;
  int most = 0;
  int blocks = 0;
  for (const json& step : answer["trace"]) {
    if (step == "api kovel_bodrin_chunk") {
      ++blocks;
      most = std::max(most, ++in_flight);
    }
    if (step == "answered kovel_bodrin_chunk") --in_flight;
    if (step == "read") {
      EXPECT_EQ(in_flight, 0) << answer["trace"].dump();
    }
  }
  EXPECT_EQ(blocks, 7) << "six blocks of the first read, one of the rest";
  EXPECT_EQ(most, 2);
  EXPECT_EQ(answer["posted"].back(), job_state("installed", {{"path", ""}}));
}

TEST(AppStoreBridge, EndsEachJobWithTheStateAndReasonOfItsOutcome) {
  struct Case {
    std::string name;
    json response;
    json request;
    json answers;
    json posted;  // after hello and "downloading"
    json begin;   // the begin call's arguments; null: no begin
  };
  const json ok_30 = {{"status", 200}, {"length", 30}, {"pieces", {10, 20}}};
  const auto failed = [](const std::string& reason) { return job_state("failed", {{"reason", reason}}); };
  const json installed = job_state("installed", {{"path", ""}});
  const Case cases[] = {
      {"not found", {{"status", 404}}, {{"url", "/files/a.exe"}}, {}, {failed("download 404")}, nullptr},
      {"no length or size",
       {{"status", 200}, {"pieces", {10, 20}}},
       {{"url", "/files/a.exe"}},
       {},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), installed},
       {{"filename", "a.exe"}, {"total", nullptr}}},
      {"the size of the request when no length",
       {{"status", 200}, {"pieces", {3000}}},
       {{"url", "/files/a.exe"}, {"size", 4000}},
       {},
       {final_progress(3000, 4000), job_state("verifying"), job_state("installing"), installed},
       {{"filename", "a.exe"}, {"total", 4000}}},
      {"catalogue 5000 bytes smaller",
       {{"status", 200}, {"length", 10000}, {"pieces", {10000}}},
       {{"url", "/files/a.exe"}, {"size", 5000}},
       {},
       {final_progress(10000, 10000), job_state("verifying"), failed("size differs from the catalogue")},
       {{"filename", "a.exe"}, {"total", 10000}}},
      {"installer exit 1",
       ok_30,
       {{"url", "/files/a.exe"}},
       {{"kovel_bodrin_install", {{"resolve", {{"exit", 1}}}}}},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), failed("installer exit 1")},
       {{"filename", "a.exe"}, {"total", 30}}},
      {"no install answer",
       ok_30,
       {{"url", "/files/a.exe"}},
       {{"kovel_bodrin_install", {{"resolve", nullptr}}}},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), failed("installer exit ?")},
       {{"filename", "a.exe"}, {"total", 30}}},
      {"install refused",
       ok_30,
       {{"url", "/files/a.exe"}},
       {{"kovel_bodrin_install", {{"reject", "incomplete download"}}}},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), failed("incomplete download")},
       {{"filename", "a.exe"}, {"total", 30}}},
      {"a block refused while the next is in flight",
       {{"status", 200}, {"length", 3u << 20}, {"pieces", {3u << 20}}},
       {{"url", "/files/a.exe"}},
       {{"kovel_bodrin_chunk", {{"reject", "disk full"}}}},
       {failed("disk full")},
       {{"filename", "a.exe"}, {"total", 3u << 20}}},
      {"begin refused",
       ok_30,
       {{"url", "/files/"}},
       {{"kovel_bodrin_begin", {{"reject", "unsupported installer kind"}}}},
       {failed("unsupported installer kind")},
       {{"filename", "k.exe"}, {"total", 30}}},
      {"malformed escape",
       ok_30,
       {{"url", "/files/a%ZZ.exe"}},
       {},
       {final_progress(30, 30), job_state("verifying"), job_state("installing"), installed},
       {{"filename", "a%ZZ.exe"}, {"total", 30}}},
  };
  for (const Case& c : cases) {
    const json answer = install_job(c.response, c.request, c.answers);
    json posted = {hello_reply, job_state("downloading")};
    for (const json& reply : c.posted) posted.push_back(reply);
    EXPECT_EQ(answer["posted"], posted) << c.name;
    const json& calls = answer["calls"];
    if (!c.begin.is_null()) {
      ASSERT_FALSE(calls.empty()) << c.name;
      EXPECT_EQ(calls.front(), api_call("kovel_bodrin_begin", c.begin)) << c.name;
    }
    // A job that fails empties the slot, but for an installer's exit code:
    // the install command has emptied it then.
    const json& last = c.posted.back()["message"];
    const bool empties = last["state"] == "failed" && !last["reason"].get<std::string>().starts_with("installer exit");
    EXPECT_EQ(calls.back() == api_call("kovel_bodrin_cancel"), empties) << c.name;
  }
}

TEST(AppStoreBridge, RefusesASecondInstallWhileAJobRuns) {
  json page = store_page_setup({{"kovel_bodrin_begin", {{"resolve", "x"}}},
                                {"kovel_bodrin_chunk", {{"resolve", 0}}},
                                {"kovel_bodrin_install", {{"resolve", {{"exit", 0}}}}}});
  page["fetch"] = {{"status", 200}, {"length", 3}, {"pieces", {3}}};
  const json first = store_request({{"op", "install"}, {"key", "k"}, {"url", "/files/a.exe"}});
  const json second = store_request({{"op", "install"}, {"key", "k2"}, {"url", "/files/b.exe"}});
  const json answer = run_page(page, {block()}, {{{"messages", {first["message"], second["message"]}}}});
  const json& posted = answer["posted"];
  ASSERT_GE(posted.size(), 3u);
  EXPECT_EQ(posted[1], job_state("downloading"));
  EXPECT_EQ(
      posted[2],
      store_reply({{"op", "state"}, {"key", "k2"}, {"state", "failed"}, {"reason", "another install is in progress"}}));
  EXPECT_EQ(posted.back(), job_state("installed", {{"path", ""}}));
  EXPECT_EQ(answer["fetched"].size(), 1u);
}

}  // namespace
}  // namespace kovel::page_scripts
