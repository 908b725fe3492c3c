// The system monitor's reads beside their baselines in the same run: the
// process table as sysmon_processes builds it (with 0, 256 and 1,024 extra
// processes) beside ps printing the same columns; a snapshot's latency
// beside plain reads of the files it reads; and one GPU sampler round's
// processor time beside a bare walk of the descriptors it looks at.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/sys_files.h"
#include "system_monitor/gpu_sampler.h"
#include "system_monitor/process_rows.h"
#include "system_monitor/snapshot.h"

namespace {

using namespace kovel;
using Clock = std::chrono::steady_clock;

// Sleeping children that make the process table longer; ended with the set.
class ExtraProcesses {
 public:
  // The children share no work with the parent; each just sleeps in pause() and adds one entry to
  // /proc until the destructor ends it.
  explicit ExtraProcesses(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        pause();
        // The child must never return into the loop, where it would fork children of its own.
        // _exit also skips the exit handlers and buffers copied from the parent.
        _exit(0);
      }
      // A failed fork returns -1 and is left out. Were it kept, kill(-1, SIGKILL) would hit every
      // process this user may signal.
      if (child > 0) children_.push_back(child);
    }
  }
  ~ExtraProcesses() {
    // All are signalled first and reaped afterwards, so they die side by side. Without waitpid
    // they would stay in /proc as zombies and lengthen the next benchmark's table.
    for (const pid_t child : children_) kill(child, SIGKILL);
    for (const pid_t child : children_) waitpid(child, nullptr, 0);
  }

 private:
  std::vector<pid_t> children_;
};

void processes(benchmark::State& state, int extra) {
  const ExtraProcesses processes(extra);
  // One state serves all rounds, so from the second round on the refresh meets a table that an
  // earlier one has filled.
  system_monitor::SysmonState figures = system_monitor::create_sysmon_state();
  for (auto _ : state) {
    figures.processes.refresh(figures.roots.proc, Clock::now());
    // Turning the rows into JSON text is part of the measured work, as ps has to format its
    // columns too.
    const std::string answer = system_monitor::process_rows(figures.processes, 1, 0).dump();
    benchmark::DoNotOptimize(answer.data());
  }
  // Counts what the last refresh saw: the extra children plus whatever else runs on the machine,
  // so with 256 extras it is above 256.
  state.counters["processes"] = static_cast<double>(figures.processes.entries().size());
}

void processes_baseline(benchmark::State& state, int extra) {
  const ExtraProcesses processes(extra);
  for (auto _ : state) {
    // The figure includes starting ps and reading all its output through a pipe.
    const auto listed =
        platform::run_and_wait({"ps", "-eo", "pid,ppid,user,stat,rss,vsz,lstart,comm,args"}, platform::Output::capture);
    if (!listed) state.SkipWithError(listed.error().c_str());
    benchmark::DoNotOptimize(listed);
  }
}

// Per-call latencies as counters, in microseconds.
void report_latencies(benchmark::State& state, std::vector<double>& micros) {
  // Without samples there is no element to index, and size() - 1 would wrap around.
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  // With 200 samples the median is element 100 and this is element 198, the second largest. The
  // indexes hold only because the caller's vector was sorted in place.
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void snapshot(benchmark::State& state) {
  system_monitor::SysmonState figures = system_monitor::create_sysmon_state();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string answer = system_monitor::system_snapshot(figures).dump();
    // The clock is read before push_back runs, so growing the vector never counts towards a
    // latency.
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    benchmark::DoNotOptimize(answer.data());
  }
  report_latencies(state, micros);
}

// The files a snapshot reads, read whole and dropped.
std::vector<std::string> snapshot_files() {
  std::vector<std::string> files = {"/proc/stat",
                                    "/proc/meminfo",
                                    "/proc/loadavg",
                                    "/proc/uptime",
                                    "/etc/os-release",
                                    "/proc/sys/kernel/hostname",
                                    "/proc/sys/kernel/osrelease"};
  // This state is needed only for the names of the network interfaces, each of which adds two
  // counter files.
  const system_monitor::SysmonState figures = system_monitor::create_sysmon_state();
  for (const auto& network : figures.networks)
    for (const char* counter : {"rx_bytes", "tx_bytes"})
      files.push_back("/sys/class/net/" + network.name + "/statistics/" + counter);
  // With the error code, a machine without this directory yields an empty walk and not an
  // exception.
  std::error_code failed;
  for (const auto& chip : std::filesystem::directory_iterator("/sys/class/hwmon", failed))
    for (const auto& file : std::filesystem::directory_iterator(chip.path(), failed))
      if (file.path().filename().string().starts_with("temp")) files.push_back(file.path().string());
  return files;
}

void snapshot_baseline(benchmark::State& state) {
  // The list is made once, ahead of the loop, so finding the files is not part of the baseline,
  // only reading them.
  const std::vector<std::string> files = snapshot_files();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const std::string& file : files) benchmark::DoNotOptimize(platform::read_small_file(file));
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report_latencies(state, micros);
}

double thread_cpu_seconds() {
  timespec now{};
  // This clock counts the calling thread alone; work done on another thread or in another process
  // would not show.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Processor time, not wall time: the sampler's cost to the machine.
void gpu_round(benchmark::State& state) {
  // Kept across the rounds, so whatever a round leaves in the object is there for the next.
  system_monitor::GpuRound round;
  for (auto _ : state) {
    const double before = thread_cpu_seconds();
    benchmark::DoNotOptimize(round());
    // The manual time replaces the library's own clock, which works only together with
    // UseManualTime at registration.
    state.SetIterationTime(thread_cpu_seconds() - before);
  }
}

void gpu_round_baseline(benchmark::State& state) {
  for (auto _ : state) {
    const double before = thread_cpu_seconds();
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    while (const dirent* process = readdir(proc.get())) {
      // Names in /proc that are not processes, such as meminfo, have no fd directory, and those of
      // other users' processes may not be opened. Both give null and are skipped, and unique_ptr
      // does not call closedir on null.
      const std::unique_ptr<DIR, int (*)(DIR*)> fds(opendir(("/proc/" + std::string(process->d_name) + "/fd").c_str()),
                                                    closedir);
      if (!fds) continue;
      while (const dirent* fd = readdir(fds.get())) benchmark::DoNotOptimize(fd);
    }
    state.SetIterationTime(thread_cpu_seconds() - before);
  }
}

// The initialiser runs before main, so the benchmarks are known when BENCHMARK_MAIN starts them.
// Registering by hand allows computed names: 256 gives sysmon_processes_256 and
// sysmon_processes_256_baseline.
const int registered = [] {
  for (const int extra : {0, 256, 1024}) {
    const std::string name = "sysmon_processes_" + std::to_string(extra);
    benchmark::RegisterBenchmark(name.c_str(), processes, extra)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "_baseline").c_str(), processes_baseline, extra)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("sysmon_snapshot", snapshot)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("sysmon_snapshot_baseline", snapshot_baseline)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("sysmon_gpu_round_cpu", gpu_round)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("sysmon_gpu_round_cpu_baseline", gpu_round_baseline)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
