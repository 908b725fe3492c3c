// The test platform on its own, reached as the shell reaches it: through the
// CONNECT proxy, trusting only the test certificate, for each platform host.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/command.h"
#include "e2e/platform_server.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;

// Runs curl to its end and gives what it printed. `--fail` turns an HTTP error such as 404 into a
// failed command, which the unknown-page test relies on; `--cacert` makes the server's own
// certificate the trust anchor. `extra` goes in before the address and can turn the GET into a
// POST, as `--data` does.
Result<std::string> fetch_through_proxy(const PlatformServer& server, const std::string& address,
                                        const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv{
      "curl", "--silent", "--show-error",         "--fail",   "--max-time",
      "10",   "--proxy",  server.proxy_address(), "--cacert", server.certificate_path().string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(address);
  return run_command(argv);
}

TEST(PlatformHarness, ServesPagesAndTakesResultsForEveryPlatformHost) {
  auto started = PlatformServer::start(KOVEL_E2E_PAGES);
  ASSERT_TRUE(started) << started.error();
  PlatformServer& server = **started;

  // No name lookup is needed for these hosts: with a proxy set, curl hands the name over in its
  // CONNECT request.
  for (const std::string host : {"web.kovel.test", "pemi.kovel.test", "other.kovel.test", "any.kovel.test"}) {
    SCOPED_TRACE(host);
    auto page = fetch_through_proxy(server, "https://" + host + "/startup.html");
    ASSERT_TRUE(page) << page.error();
    EXPECT_NE(page->find("kovel_app_ready"), std::string::npos);

    // The name carries the host because wait_for_result gives the oldest match: under a shared
    // name, the first host's post would satisfy every later round.
    const std::string name = "seen-from-" + host;
    auto posted = fetch_through_proxy(server, "https://" + host + "/result/" + name,
                                      {"--header", "Content-Type: application/json", "--data", R"({"n":1})"});
    ASSERT_TRUE(posted) << posted.error();
    // The server stores a result before it answers the post, so the value is already there and the
    // 5 s are only an upper bound.
    EXPECT_EQ(server.wait_for_result(name, 5s), nlohmann::json({{"n", 1}}));

    const auto requests = server.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const SeenRequest& request) {
      return request.method == "GET" && request.host == host && request.path == "/startup.html";
    }));
    // A tunnel target carries the port, "web.kovel.test:443", while the Host header compared above
    // has none, since curl leaves out the default port.
    const auto targets = server.tunnel_targets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), host + ":443"), targets.end());
  }
}

TEST(PlatformHarness, AnUnknownPageIsNotFoundAndAResultNeverPostedTimesOut) {
  auto started = PlatformServer::start(KOVEL_E2E_PAGES);
  ASSERT_TRUE(started) << started.error();
  PlatformServer& server = **started;

  EXPECT_FALSE(fetch_through_proxy(server, "https://web.kovel.test/no-such-page.html"));
  EXPECT_EQ(server.wait_for_result("never-posted", 200ms), std::nullopt);
}

// Each server makes a certificate of its own, so the second one's cannot vouch for the first. The
// first test makes the same kind of request with the matching certificate and succeeds, which
// leaves the certificate as the difference.
TEST(PlatformHarness, AnotherCertificateAuthorityIsNotTrustedForThePlatform) {
  auto first = PlatformServer::start(KOVEL_E2E_PAGES);
  auto second = PlatformServer::start(KOVEL_E2E_PAGES);
  ASSERT_TRUE(first && second);

  auto page = run_command({"curl", "--silent", "--fail", "--max-time", "10", "--proxy", (*first)->proxy_address(),
                           "--cacert", (*second)->certificate_path().string(), "https://web.kovel.test/startup.html"});
  EXPECT_FALSE(page);
}

}  // namespace
}  // namespace kovel::e2e
