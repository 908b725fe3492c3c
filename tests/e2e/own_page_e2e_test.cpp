// Who the own-page check and the download slots take a call for, in the real
// shell: pages of other origins in the main window while a load of the own
// page is pending (begun by the page, by a server redirect, or by the shell
// itself), another port, a sub-frame; and a panel window on the sub-site
// that tries to feed, restart and install the application's update.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "e2e/intruder_answer.h"
#include "e2e/shell_scenario.h"
#include "signin/child_process.h"
#include "support/temporary_folder.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct HostileAnswer {
  json answer;
  bool while_own_page_loads;
};

class OwnPageScenario : public ShellScenarioFixture {
 protected:
  PlatformServer::Routes routes() override {
    return [this](httplib::Server& server) {
      // The own page: the first load at once, every later one slowly, so
      // that the page before it stays on screen while the load is pending.
      server.Get("/own-page", [this](const httplib::Request&, httplib::Response& response) {
        bool repeat = false;
        {
          std::lock_guard hold(mutex_);
          repeat = own_page_loads_++ > 0;
          loading_ = repeat;
        }
        if (repeat) std::this_thread::sleep_for(3s);
        {
          std::lock_guard hold(mutex_);
          loading_ = false;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(fmt::format("<script>window.repeatLoad = {};</script>\n", repeat) +
                                 read_file(std::filesystem::path(KOVEL_E2E_PAGES) / "own-page.html"),
                             "text/html");
      });
      server.Get("/own-page-redirect", [](const httplib::Request& request, httplib::Response& response) {
        response.set_redirect("https://web.kovel.test/own-page?mode=" + request.get_param_value("mode"));
      });
      server.Post("/own-page-answer", [this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard hold(mutex_);
        hostile_.push_back({json::parse(request.body, nullptr, false), loading_});
        arrived_.notify_all();
      });
      intruder_.add_routes(server);
    };
  }

  // Waits until `count` hostile answers came, `pending` of them while a
  // load of the own page was pending.
  std::vector<HostileAnswer> hostile_answers(std::size_t count, std::size_t pending) {
    std::unique_lock hold(mutex_);
    arrived_.wait_for(hold, 20s, [&] {
      const auto during = std::count_if(hostile_.begin(), hostile_.end(),
                                        [](const HostileAnswer& a) { return a.while_own_page_loads; });
      return hostile_.size() >= count && static_cast<std::size_t>(during) >= pending;
    });
    return hostile_;
  }

  std::optional<json> intruder() { return intruder_.wait(); }

  std::mutex mutex_;
  std::condition_variable arrived_;
  int own_page_loads_ = 0;
  bool loading_ = false;
  std::vector<HostileAnswer> hostile_;
  IntruderAnswer intruder_;
};

struct HostileCase {
  std::string mode;
  bool pending_load;  // the own page is loading while the hostile page calls
};

void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.mode; }

class HostilePage : public OwnPageScenario, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostilePage, NeverPassesForTheOwnPage) {
  const HostileCase& c = GetParam();
  testing::TemporaryFolder signin_dir("kovel own-page-");
  const EnvironmentChanges signin{{"KOVEL_SIGNIN_DIR", signin_dir.path().string()}};
  ASSERT_NO_FATAL_FAILURE(launch("own-page?mode=" + c.mode, signin));
  EXPECT_EQ(result("own"), json({{"ok", {{"signed_in", false}}}})) << "the own page itself passes";

  if (c.mode == "shell") {
    // A sign-out elsewhere makes the shell load the start address in the main window.
    ASSERT_FALSE(hostile_answers(3, 0).empty());
    EnvironmentChanges environment = signin;
    for (const auto& [name, value] : server_->shell_environment()) environment[name] = value;
    const auto signed_out = signin_test::run_to_end({KOVEL_SHELL_BINARY, "--kovel-signout"}, environment);
    ASSERT_TRUE(signed_out) << signed_out.error();
  }
  const auto answers = hostile_answers(5, c.pending_load ? 5 : 0);
  ASSERT_GE(answers.size(), 5u);
  std::size_t during_load = 0;
  for (const HostileAnswer& hostile : answers) {
    EXPECT_FALSE(hostile.answer.contains("ok")) << hostile.answer.dump();
    during_load += hostile.while_own_page_loads;
  }
  if (c.pending_load) {
    EXPECT_GE(during_load, 5u) << "no call came while the own page loaded";
  }
}

INSTANTIATE_TEST_SUITE_P(Callers, HostilePage,
                         ::testing::Values(HostileCase{"page", true}, HostileCase{"redirect", true},
                                           HostileCase{"shell", true}, HostileCase{"port", false},
                                           HostileCase{"frame", false}),
                         [](const auto& info) { return info.param.mode; });

TEST_F(OwnPageScenario, APanelWindowOnTheSubSiteCannotTouchTheApplicationsDownload) {
  testing::TemporaryFolder temporary("kovel two-page-");
  ASSERT_NO_FATAL_FAILURE(launch("two-page-download.html", {{"TMPDIR", temporary.path().string()}}));

  const auto intruder = this->intruder();
  ASSERT_TRUE(intruder);
  const json refused = {{"error", "the download belongs to another page"}};
  EXPECT_EQ(intruder->at("chunk"), refused);
  EXPECT_EQ(intruder->at("begin"), refused);
  EXPECT_EQ(intruder->at("install"), json({{"error", "update: not the application's own page"}}));

  const auto owner = result("owner");
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->at("first"), json({{"ok", 3}}));
  EXPECT_EQ(owner->at("opened"), json({{"ok", nullptr}}));
  EXPECT_EQ(owner->at("last"), json({{"ok", 6}}));
  const std::string path = owner->at("path").value("ok", "");
  EXPECT_EQ(read_file(path), "ABCDEF") << "only the owner's bytes are in the file";
}

}  // namespace
}  // namespace kovel::e2e
