// Another window's call while a firewall listing waits on a hung netsh,
// beside the same call with nothing waiting. The listing runs as the
// family's table runs fw_rules; the gate is left out, so that any edition
// can measure it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "security_suite/firewall.h"
#include "security_suite/security_commands.h"
#include "shell/builtin/application_commands.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/temporary_folder.h"

namespace {

using namespace kovel;
namespace fs = std::filesystem;

shell::Runner fw_rules_runner() {
  const auto table = security_suite::security_suite_commands();
  return std::find_if(table.begin(), table.end(), [](const auto& c) { return c.name == "fw_rules"; })->runner;
}

const shell::CommandSpec listing[] = {
    {"bench_fw_rules", fw_rules_runner(),
     [](shell::CommandContext&) -> Result<nlohmann::json> { return security_suite::firewall_rules(); }},
};

// A netsh on PATH that waits on a FIFO until let go.
class HungNetsh {
 public:
  HungNetsh() {
    ::mkfifo(fifo().c_str(), 0600);
    std::ofstream(folder_.path() / "netsh") << "#!/bin/sh\nread line < '" << fifo().string() << "'\n";
    fs::permissions(folder_.path() / "netsh", fs::perms::owner_all);
  }
  void let_go() const { ::close(::open(fifo().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)); }

 private:
  fs::path fifo() const { return folder_.path() / "hang"; }

  testing::TemporaryFolder folder_{"kovel-bench-waits-"};
  testing::ScopedEnvironment path_{{{"PATH", folder_.path().string() + ":" + std::getenv("PATH")}}};
};

void measure_other_window(benchmark::State& state, bool blocked) {
  HungNetsh netsh;
  testing::ShellCalls calls({listing, shell::builtin::application_builtin_commands()});
  std::string waiting;
  if (blocked) {
    waiting = calls.send("bench_fw_rules");
    // Until netsh runs and waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(calls.call("application:version", nlohmann::json::object(), "private-b"));
  if (!blocked) return;
  if (calls.times_answered(waiting) != 0) state.SkipWithError("the listing ended before the measurement did");
  while (calls.times_answered(waiting) == 0) {
    netsh.let_go();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void other_window_call_while_blocked(benchmark::State& state) { measure_other_window(state, true); }
BENCHMARK(other_window_call_while_blocked);

void other_window_call_while_blocked_baseline(benchmark::State& state) { measure_other_window(state, false); }
BENCHMARK(other_window_call_while_blocked_baseline);

}  // namespace

BENCHMARK_MAIN();
