// A 200 MiB app-store download through the page bridge of the shell of a
// test build: its rate from the first to the last byte fed to the shell,
// beside the same file fetched and read in the page alone, and the peak
// memory (PSS) of the shell's UI process and of its web process while it
// runs, beside their memory before it starts and their peak while the page
// alone fetches. Needs a desktop of its own;
// writes one JSON document.
//   tests/e2e/session bench_store_download [OUTPUT.json]
#include <fmt/format.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "e2e/platform_server.h"
#include "e2e/shell_process.h"
#include "private_session_main.h"
#include "process_memory.h"
#include "support/stand_ins.h"
#include "support/temporary_folder.h"

namespace kovel::bench {
namespace {

using namespace std::chrono_literals;
using e2e::PlatformServer;
using e2e::ShellProcess;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::size_t download_bytes = 200u << 20;
constexpr auto download_timeout = 600s;

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the stand-in cmd runs: a script that ends at once, then filler.
std::string installer_bytes() {
  std::string bytes = "exit 0\n";
  std::mt19937 random(5);
  bytes.reserve(download_bytes);
  while (bytes.size() < download_bytes) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

class StoreDownloadBench {
 public:
  Result<void> start() {
    setenv("TMPDIR", temporary_.path().c_str(), 1);
    programs_.add_stand_in("cmd");
    auto server = PlatformServer::start(KOVEL_BENCH_PAGES, [this](httplib::Server& server) {
      server.Get("/app/bodrin-desktop", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(read_file(std::filesystem::path(KOVEL_E2E_PAGES) / "bodrin-desktop.html"), "text/html");
      });
      server.Get("/files/big.exe", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(bytes_.size(), "application/octet-stream",
                                      [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                        return sink.write(bytes_.data() + offset,
                                                          std::min<std::size_t>(length, 1 << 20));
                                      });
      });
      // The test pages' own helpers, which the app-store page loads.
      server.Get("/scenario.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(read_file(std::filesystem::path(KOVEL_E2E_PAGES) / "scenario.js"), "text/javascript");
      });
    });
    if (!server) return error(server.error());
    server_ = std::move(*server);
    return {};
  }

  // The page's replies with their times, and the peak memory while they came.
  Result<json> through_the_bridge() {
    auto shell = launch(fmt::format("app/bodrin-desktop?url=/files/big.exe&size={}", bytes_.size()));
    if (!shell) return error(shell.error());
    const pid_t pid = shell_pid();
    if (pid == 0) return error("the shell's process is not to be found");
    std::this_thread::sleep_for(1s);
    PeakMemory before;
    before.note(process_tree_memory(pid));
    PeakMemory peak;
    const std::optional<json> replies = result_sampling(pid, "bodrin", peak);
    if (!replies) return error("the install never ended");
    double downloading = 0, installing = 0;
    std::string last_state;
    for (const json& entry : replies->at("replies")) {
      const std::string state = entry.at("reply").value("state", "");
      if (state == "downloading") downloading = entry.at("at");
      if (state == "installing") installing = entry.at("at");
      if (!state.empty()) last_state = state;
    }
    if (last_state != "installed") return error("the install ended " + last_state + ": " + replies->dump());
    const double seconds = (installing - downloading) / 1000;
    return json{{"bytes", bytes_.size()},
                {"seconds", seconds},
                {"mb_per_s", bytes_.size() / seconds / 1e6},
                {"before_mib", {{"ui", before.ui_kib / 1024.0}, {"web", before.web_kib / 1024.0}}},
                {"peak_mib", {{"ui", peak.ui_kib / 1024.0}, {"web", peak.web_kib / 1024.0}}}};
  }

  Result<json> fetch_only() {
    auto shell = launch("fetch-only.html?url=/files/big.exe");
    if (!shell) return error(shell.error());
    const pid_t pid = shell_pid();
    if (pid == 0) return error("the shell's process is not to be found");
    PeakMemory peak;
    const std::optional<json> found = result_sampling(pid, "fetch-only", peak);
    if (!found) return error("the page's own fetch never ended");
    const double seconds = found->at("ms").get<double>() / 1000;
    return json{{"bytes", found->at("bytes")},
                {"seconds", seconds},
                {"mb_per_s", found->at("bytes").get<double>() / seconds / 1e6},
                {"peak_mib", {{"ui", peak.ui_kib / 1024.0}, {"web", peak.web_kib / 1024.0}}}};
  }

 private:
  // The page's result under `name`, with the shell's memory noted meanwhile.
  std::optional<json> result_sampling(pid_t pid, const std::string& name, PeakMemory& peak) {
    const auto deadline = Clock::now() + download_timeout;
    while (Clock::now() < deadline) {
      peak.note(process_tree_memory(pid));
      if (auto found = server_->wait_for_result(name, 100ms)) return found;
    }
    return std::nullopt;
  }

  Result<std::unique_ptr<ShellProcess>> launch(const std::string& page) {
    e2e::EnvironmentChanges environment{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}};
    for (const auto& [name, value] : server_->shell_environment()) environment[name] = value;
    return ShellProcess::start(KOVEL_SHELL_BINARY, {"https://web.kovel.test/" + page}, environment);
  }

  const testing::TemporaryFolder temporary_{"kovel-bench-store-"};
  kovel::testing::ProgramDirectory programs_;
  const std::string bytes_ = installer_bytes();
  std::unique_ptr<PlatformServer> server_;
};

Result<json> measure() {
  StoreDownloadBench bench;
  if (auto started = bench.start(); !started) return error(started.error());
  auto baseline = bench.fetch_only();
  if (!baseline) return error(baseline.error());
  auto bridge = bench.through_the_bridge();
  if (!bridge) return error(bridge.error());
  return json{{"store_download", {{"bridge", *bridge}, {"fetch_only", *baseline}}}};
}

}  // namespace
}  // namespace kovel::bench

int main(int argc, char** argv) {
  return kovel::bench::run_in_private_session(argc, argv, "bench_store_download", kovel::bench::measure);
}
