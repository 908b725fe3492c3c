// A terminal edition's shell of a test build with real pages: 64 MiB of
// output through "pty-data" into a page beside a raw 16 KiB read loop on a
// pseudo terminal, for each kind of text, and the peak memory (PSS) of the
// UI and web processes while `yes` prints into a page that is slow to take
// its events, beside their peak with a shell that prints nothing. Needs a
// desktop of its own; writes one JSON document.
//   tests/e2e/session bench_terminal_page [OUTPUT.json]
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/platform_server.h"
#include "e2e/shell_process.h"
#include "platform/pseudo_terminal.h"
#include "private_session_main.h"
#include "process_memory.h"
#include "support/temporary_folder.h"
#include "terminal_text.h"

extern char** environ;

namespace kovel::bench {
namespace {

using namespace std::chrono_literals;
using e2e::PlatformServer;
using e2e::ShellProcess;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int slow_seconds = 10;
constexpr int busy_ms_per_event = 5;

class TerminalPageBench {
 public:
  Result<void> start() {
    auto server = PlatformServer::start(KOVEL_BENCH_PAGES);
    if (!server) return error(server.error());
    server_ = std::move(*server);
    for (const Text kind : text_kinds) {
      write_text(text_of(kind), kind);
      // A page starts a program without arguments: this one prints the file.
      std::ofstream(printer_of(kind)) << "#!/bin/sh\nexec cat '" << text_of(kind).string() << "'\n";
      std::filesystem::permissions(printer_of(kind), std::filesystem::perms::owner_all);
    }
    return {};
  }

  // The kind's file through a pseudo terminal, read 16 KiB at a time and dropped.
  Result<json> raw_read(Text kind) const {
    auto terminal = platform::PseudoTerminal::open({100, 30});
    if (!terminal) return error(terminal.error());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    const auto started = Clock::now();
    auto leader = terminal->start({"/bin/cat", {"/bin/cat", text_of(kind).string()}, environment, "/"});
    if (!leader) return error(leader.error());
    std::vector<char> buffer(16384);
    for (;;) {
      pollfd ready{terminal->controlling_side(), POLLIN, 0};
      (void)poll(&ready, 1, -1);
      const ssize_t count = read(terminal->controlling_side(), buffer.data(), buffer.size());
      if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    (void)leader->reap_within(2s);
    return json{{"seconds", seconds}, {"mb_per_s", file_size(kind) / seconds / 1e6}};
  }

  Result<json> output(Text kind) {
    auto shell =
        launch(fmt::format("terminal.html?mode=output&kind={}&shell={}", name_of(kind), printer_of(kind).string()));
    if (!shell) return error(shell.error());
    const auto found = server_->wait_for_result(fmt::format("terminal-output-{}", name_of(kind)), 600s);
    if (!found) return error("the page never saw the output end");
    const double seconds = found->at("ms").get<double>() / 1000;
    return json{{"seconds", seconds}, {"mb_per_s", file_size(kind) / seconds / 1e6}, {"events", found->at("events")}};
  }

  // The peak memory while the page runs in the mode.
  Result<json> memory(const std::string& mode, const std::string& shell) {
    auto process = launch(
        fmt::format("terminal.html?mode={}&shell={}&seconds={}&busy={}", mode, shell, slow_seconds, busy_ms_per_event));
    if (!process) return error(process.error());
    std::this_thread::sleep_for(1s);
    const pid_t pid = shell_pid();
    if (pid == 0) return error("the shell's process is not to be found");
    PeakMemory peak;
    std::optional<json> found;
    const auto deadline = Clock::now() + std::chrono::seconds(slow_seconds + 30);
    while (!found && Clock::now() < deadline) {
      peak.note(process_tree_memory(pid));
      found = server_->wait_for_result("terminal-" + mode, 100ms);
    }
    if (!found) return error("the " + mode + " page never reported");
    return json{{"peak_mib", json{{"ui", peak.ui_kib / 1024.0}, {"web", peak.web_kib / 1024.0}}},
                {"events", found->at("events")}};
  }

 private:
  std::filesystem::path text_of(Text kind) const { return folder_.path() / std::string(name_of(kind)); }
  std::filesystem::path printer_of(Text kind) const { return folder_.path() / fmt::format("print-{}", name_of(kind)); }
  double file_size(Text kind) const { return static_cast<double>(std::filesystem::file_size(text_of(kind))); }

  Result<std::unique_ptr<ShellProcess>> launch(const std::string& page) {
    e2e::EnvironmentChanges environment{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}};
    for (const auto& [name, value] : server_->shell_environment()) environment[name] = value;
    return ShellProcess::start(KOVEL_SHELL_BINARY, {"https://web.kovel.test/" + page}, environment);
  }

  testing::TemporaryFolder folder_{"kovel-bench-terminal-page-"};
  std::unique_ptr<PlatformServer> server_;
};

Result<json> measure_everything() {
  TerminalPageBench bench;
  if (auto started = bench.start(); !started) return error(started.error());
  json output;
  for (const Text kind : text_kinds) {
    auto raw = bench.raw_read(kind);
    if (!raw) return error(raw.error());
    auto page = bench.output(kind);
    if (!page) return error(page.error());
    output[std::string(name_of(kind))] = json{{"page", *page}, {"raw", *raw}};
  }
  auto slow = bench.memory("slow", "/usr/bin/yes");
  if (!slow) return error(slow.error());
  auto idle = bench.memory("idle", "/bin/sh");
  if (!idle) return error(idle.error());
  return json{{"terminal_output", output},
              {"terminal_memory", {{"slow_yes", *slow}, {"idle", *idle}, {"busy_ms_per_event", busy_ms_per_event}}}};
}

}  // namespace
}  // namespace kovel::bench

int main(int argc, char** argv) {
  return kovel::bench::run_in_private_session(argc, argv, "bench_terminal_page", kovel::bench::measure_everything);
}
