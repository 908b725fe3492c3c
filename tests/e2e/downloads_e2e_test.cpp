// Page-fed downloads in the real shell on the private desktop, against the
// loopback platform: a self-update that quits the shell while its installer
// runs on, and the app store's install bridge downloading from the platform
// in blocks, with the replies the app-store page gets for each outcome.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "e2e/shell_scenario.h"
#include "support/stand_ins.h"
#include "support/temporary_folder.h"

namespace kovel::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An installer the stand-in cmd runs as a script: its first line, then
// bytes of every value up to `size`, which the shell never reads.
std::string installer(const std::string& script, std::size_t size) {
  std::string bytes = script + "\nexit\n";
  std::mt19937 random(7);
  while (bytes.size() < size) bytes += static_cast<char>(random() & 0xFF);
  bytes.resize(size);
  return bytes;
}

// The shell with stand-in programs first on its PATH, and a temporary
// directory of the test's own for its downloads; the platform also serves
// the app-store page and installer files.
class DownloadScenario : public ShellScenarioFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temporary_.path().empty());
    if (const char* saved = std::getenv("TMPDIR")) saved_tmpdir_ = saved;
    setenv("TMPDIR", temporary_.path().c_str(), 1);
    programs_ = std::make_unique<kovel::testing::ProgramDirectory>();
    programs_->add_stand_in("cmd");
    auto started = PlatformServer::start(KOVEL_E2E_PAGES, [this](httplib::Server& server) { serve(server); });
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
  }

  void TearDown() override {
    ShellScenarioFixture::TearDown();
    programs_.reset();
    if (saved_tmpdir_)
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  void serve(httplib::Server& server) {
    server.Get("/app/bodrin-desktop", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Cache-Control", "no-store");
      response.set_content(read_file(std::filesystem::path(KOVEL_E2E_PAGES) / "bodrin-desktop.html"), "text/html");
    });
    // Whole, with its length announced.
    server.Get(R"(/files/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
      const auto found = files_.find(request.matches[1]);
      if (found == files_.end()) {
        response.status = 404;
        return;
      }
      response.set_content(found->second, "application/octet-stream");
    });
    // In small pieces over a few seconds, without a length.
    server.Get(R"(/slow/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string bytes = files_.at(request.matches[1]);
      response.set_chunked_content_provider(
          "application/octet-stream", [bytes](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= bytes.size()) {
              sink.done();
              return true;
            }
            std::this_thread::sleep_for(20ms);
            return sink.write(bytes.data() + offset, std::min<std::size_t>(64 * 1024, bytes.size() - offset));
          });
    });
  }

  std::filesystem::path store_folder() const {
    return temporary_.path() / fmt::format("kovel-{}", ::geteuid()) / "kovel-bodrin";
  }

  // The replies the app-store page got for one install request.
  std::vector<json> install(const std::string& query) {
    launch("app/bodrin-desktop?" + query);
    const auto found = result("bodrin");
    if (!found) {
      std::string seen;
      for (const auto& request : server_->requests())
        seen += fmt::format("\n  {} {}{}", request.method, request.host, request.path);
      ADD_FAILURE() << "no replies reported; the platform saw:" << seen;
      return {};
    }
    std::vector<json> replies;
    for (const json& entry : found->at("replies")) {
      EXPECT_EQ(entry.at("origin"), "https://web.kovel.test");
      const json& reply = entry.at("reply");
      // The bridge's greeting at load may come before the page listens.
      if (replies.empty() && reply.value("op", "") == "hello") continue;
      // The first key is the marker; the others follow in their fixed order.
      std::vector<std::string> keys = entry.at("keys");
      EXPECT_EQ(keys.front(), "kovelBodrinReply") << reply;
      keys.erase(keys.begin());
      json ordered = json::array();
      for (const std::string& key : keys) ordered.push_back({key, reply.at(key)});
      replies.push_back(ordered);
    }
    return replies;
  }

  static json state(const std::string& value, std::optional<std::pair<std::string, std::string>> more = std::nullopt) {
    json reply = json::array({{"op", "state"}, {"key", "tool"}, {"state", value}});
    if (more) reply.push_back({more->first, more->second});
    return reply;
  }
  static bool is_progress(const json& reply) { return reply.at(0) == json({"op", "progress"}); }

  // The replies without the progress ones between "downloading" and the
  // final progress; that final one is checked on its own.
  static std::pair<std::vector<json>, std::vector<json>> split_progress(const std::vector<json>& replies) {
    std::vector<json> states;
    std::vector<json> progress;
    for (const json& reply : replies) (is_progress(reply) ? progress : states).push_back(reply);
    return {states, progress};
  }

  testing::TemporaryFolder temporary_{"kovel-e2e-downloads-"};
  std::optional<std::string> saved_tmpdir_;
  std::unique_ptr<kovel::testing::ProgramDirectory> programs_;
  std::map<std::string, std::string> files_;
};

TEST_F(DownloadScenario, AnAppStoreInstallDownloadsInBlocksAndRunsTheInstaller) {
  const auto copy = temporary_.path() / "installed-copy";
  // 2 MiB and one byte: one whole block and one of a single byte.
  const std::string bytes = installer("cp \"$0\" '" + copy.string() + "'; exit 0", 2 * 1024 * 1024 + 1);
  files_["tool.exe"] = bytes;

  const auto [states, progress] = split_progress(install(fmt::format("url=/files/tool.exe&size={}", bytes.size())));
  EXPECT_EQ(states, (std::vector<json>{state("downloading"), state("verifying"), state("installing"),
                                       state("installed", {{"path", ""}})}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(
      progress.back(),
      json::array(
          {{"op", "progress"}, {"key", "tool"}, {"received", bytes.size()}, {"total", bytes.size()}, {"rate", 0}}));

  EXPECT_EQ(sha256(read_file(copy)), sha256(bytes)) << "the installer got every byte";
  const auto installed_at = store_folder() / "tool.exe";
  EXPECT_EQ(programs_->runs(),
            (std::vector<kovel::testing::Argv>{{"cmd", "/C", "start", "", "/wait", installed_at.string(), "/S"}}));
  EXPECT_FALSE(std::filesystem::exists(installed_at)) << "the download is gone once it has run";
}

TEST_F(DownloadScenario, AFailingInstallerEndsTheJobFailedWithItsExitCode) {
  files_["tool.exe"] = installer("exit 1", 10'000);
  const auto [states, progress] = split_progress(install("url=https://web.kovel.test/files/tool.exe"));
  EXPECT_EQ(states, (std::vector<json>{state("downloading"), state("verifying"), state("installing"),
                                       state("failed", {{"reason", "installer exit 1"}})}));
  EXPECT_EQ(progress.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(store_folder()));
}

TEST_F(DownloadScenario, ASizeUnlikeTheCataloguesFailsAfterVerifyingAndEmptiesTheSlot) {
  files_["tool.exe"] = installer("exit 0", 10'000);
  const auto [states, progress] = split_progress(install("url=/files/tool.exe&size=15000"));
  EXPECT_EQ(states, (std::vector<json>{state("downloading"), state("verifying"),
                                       state("failed", {{"reason", "size differs from the catalogue"}})}));
  EXPECT_TRUE(std::filesystem::is_empty(store_folder())) << "the partial download is deleted";
  EXPECT_EQ(programs_->runs(), std::vector<kovel::testing::Argv>{});
}

TEST_F(DownloadScenario, ACancelDuringTheDownloadEndsTheJobCancelled) {
  files_["tool.exe"] = installer("exit 0", 8 * 1024 * 1024);
  const auto replies = install("url=/slow/tool.exe&cancel=1");
  const auto [states, progress] = split_progress(replies);
  ASSERT_EQ(states.size(), 2u) << json(replies);
  EXPECT_EQ(states[0], state("downloading"));
  EXPECT_EQ(states[1].at(2), json({"state", "cancelled"}));
  EXPECT_EQ(states[1].at(3).at(0), "reason");
  EXPECT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().at(2).at(0), "received");
  EXPECT_EQ(progress.front().at(3), json({"total", 0})) << "no length was announced";
  EXPECT_EQ(progress.front().at(4).at(0), "rate");
  EXPECT_TRUE(std::filesystem::is_empty(store_folder()));
  EXPECT_EQ(programs_->runs(), std::vector<kovel::testing::Argv>{});
}

TEST_F(DownloadScenario, ASelfUpdateQuitsTheShellWithZeroWhileItsInstallerRunsOn) {
  const auto marker = temporary_.path() / "installer-outlived-the-shell";
  launch("update.html?marker=" + marker.string());
  const auto found = result("update");
  const auto answered = Clock::now();
  ASSERT_TRUE(found);
  const std::string path =
      (temporary_.path() / fmt::format("kovel-{}", ::geteuid()) / "kovel-update" / "Setup.exe").string();
  EXPECT_EQ(found->at("begun"), json({{"ok", path}}));
  EXPECT_EQ(found->at("chunks"), json::array({{{"ok", 1000}}, {{"ok", 1000}}, {{"ok", found->at("size")}}}));
  EXPECT_EQ(found->at("installed"), json({{"ok", path}}));

  const std::uint64_t size = found->at("size");
  const auto percent = [&](std::uint64_t received) { return static_cast<int>(std::lround(received * 100.0 / size)); };
  json expected = json::array();
  for (const std::uint64_t received : {std::uint64_t{1000}, std::uint64_t{1000}, size})
    expected.push_back({{"keys", {"received", "total", "percent"}},
                        {"payload", {{"received", received}, {"total", size}, {"percent", percent(received)}}}});
  EXPECT_EQ(found->at("events"), expected);

  const auto status = shell_->wait_for_exit(10s);
  const auto quit_after = Clock::now() - answered;
  ASSERT_TRUE(status) << "the shell quits by itself";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_GE(quit_after, 700ms);
  EXPECT_LE(quit_after, 3s);
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the installer is still at work";
  EXPECT_TRUE(poll_until([&] { return std::filesystem::exists(marker); }, 10s)) << "the installer outlived the shell";
  EXPECT_EQ(programs_->runs(),
            (std::vector<kovel::testing::Argv>{{"cmd", "/C", "start", "", path, "/S", "/UPDATE", "/R"}}));
}

}  // namespace
}  // namespace kovel::e2e
