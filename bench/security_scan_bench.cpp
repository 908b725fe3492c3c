// The security suite's tree scan over about 1 GiB (1,024 files of 1 MiB and
// 10,000 of 4 KiB) beside cat reading the same files to /dev/null, both on
// a warm cache. cat runs as a child, so the figures are wall-clock times.
// And the time that the same scan, called as av_scan, holds the thread that
// dispatches it, the main thread. And a scan of a 1 TiB sparse file that
// holds 64 MiB of data beside a scan of a file of that data alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "security_suite/scan.h"
#include "security_suite/security_commands.h"
#include "shell/shell.h"
#include "support/temporary_folder.h"
#include "support/test_backend.h"

namespace {

namespace fs = std::filesystem;

struct Tree {
  kovel::testing::TemporaryFolder folder{"kovel-bench-scan-"};
  std::vector<std::string> files;
  std::uint64_t bytes = 0;

  // Just written, the files are in the cache when the first run starts.
  Tree() {
    std::mt19937_64 random(5);
    std::string block(1 << 20, '\0');
    for (char& byte : block) byte = static_cast<char>(random() & 0xff);
    const auto add = [&](const fs::path& file, std::size_t size) {
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary).write(block.data(), static_cast<std::streamsize>(size));
      files.push_back(file.string());
      bytes += size;
    };
    for (int i = 0; i < 1024; ++i) add(folder.path() / "large" / std::to_string(i % 16) / std::to_string(i), 1 << 20);
    for (int i = 0; i < 10'000; ++i) add(folder.path() / "small" / std::to_string(i % 100) / std::to_string(i), 4096);
  }
};

const Tree& tree() {
  static const Tree made;
  return made;
}

void security_scan_1GiB(benchmark::State& state) {
  const Tree& files = tree();
  for (auto _ : state) {
    kovel::security_suite::ScanTally tally;
    kovel::security_suite::scan_tree(files.folder.path(), tally);
    if (tally.scanned != files.files.size()) return state.SkipWithError("not every file was scanned");
  }
  state.counters["bytes"] = static_cast<double>(files.bytes);
}

void security_scan_1GiB_baseline(benchmark::State& state) {
  const Tree& files = tree();
  std::vector<std::string> argv = {"cat"};
  argv.insert(argv.end(), files.files.begin(), files.files.end());
  for (auto _ : state) {
    const auto ran = kovel::platform::run_and_wait(argv, kovel::platform::Output::discard);
    if (!ran || ran->exit_code != 0) return state.SkipWithError("cat failed");
  }
  state.counters["bytes"] = static_cast<double>(files.bytes);
}

// Two folders, each with one file of the same 64 runs of 1 MiB: in one the
// runs lie 16 GiB apart in a file of 1 TiB, holes between; in the other
// they follow one another.
struct SparseFiles {
  kovel::testing::TemporaryFolder folder{"kovel-bench-sparse-"};
  static constexpr off_t run = off_t{1} << 20;
  static constexpr off_t sparse_size = off_t{1} << 40;
  static constexpr int runs = 64;
  bool made = false;

  SparseFiles() {
    std::mt19937_64 random(11);
    std::string block(run, '\0');
    for (char& byte : block) byte = static_cast<char>(random() & 0xff);
    fs::create_directories(folder.path() / "sparse");
    fs::create_directories(folder.path() / "dense");
    const int sparse = ::open((folder.path() / "sparse/disk.img").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int dense = ::open((folder.path() / "dense/data.img").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    made = sparse >= 0 && dense >= 0 && ::ftruncate(sparse, sparse_size) == 0;
    for (int i = 0; made && i < runs; ++i)
      made = ::pwrite(sparse, block.data(), block.size(), i * (sparse_size / runs)) == run &&
             ::pwrite(dense, block.data(), block.size(), i * run) == run;
    if (sparse >= 0) ::close(sparse);
    if (dense >= 0) ::close(dense);
  }
};

const SparseFiles& sparse_files() {
  static const SparseFiles made;
  return made;
}

void scan_one_file(benchmark::State& state, const char* folder) {
  const SparseFiles& files = sparse_files();
  if (!files.made) return state.SkipWithError("this file system holds no sparse file of 1 TiB");
  for (auto _ : state) {
    kovel::security_suite::ScanTally tally;
    kovel::security_suite::scan_tree(files.folder.path() / folder, tally);
    if (tally.scanned != 1) return state.SkipWithError("the file was not scanned");
  }
}

void security_scan_1TiB_sparse(benchmark::State& state) { scan_one_file(state, "sparse"); }
void security_scan_1TiB_sparse_baseline(benchmark::State& state) { scan_one_file(state, "dense"); }

// The bench tree is no security-suite edition, whose gate would refuse the
// real command: the probe runs av_scan's walk under the runner that
// av_scan's table entry names.
kovel::shell::Runner av_scan_runner() {
  const auto table = kovel::security_suite::security_suite_commands();
  return std::find_if(table.begin(), table.end(), [](const auto& command) { return command.name == "av_scan"; })
      ->runner;
}

void security_scan_1GiB_main_thread_hold(benchmark::State& state) {
  using namespace kovel;
  const Tree& files = tree();
  static const shell::CommandSpec probe[] = {
      {"av_scan", av_scan_runner(), [](shell::CommandContext&) -> Result<nlohmann::json> {
         security_suite::ScanTally tally;
         security_suite::scan_tree(tree().folder.path(), tally);
         return nlohmann::json(tally.scanned);
       }}};
  const auto access = std::move(config::build_access_table()).value();
  shell::Shell shell(std::make_shared<testing::TestBackend>(), access);
  shell.dispatcher().add(probe);
  for (auto _ : state) {
    std::promise<nlohmann::json> answered;
    shell::Call call{"av_scan",
                     nlohmann::json::object(),
                     shell::Reply([&](shell::Answer answer) { answered.set_value(std::move(answer.value)); }),
                     "main",
                     "main",
                     std::nullopt};
    const auto start = std::chrono::steady_clock::now();
    shell.dispatcher().dispatch(std::move(call), shell.app());
    const std::chrono::duration<double> held = std::chrono::steady_clock::now() - start;
    if (answered.get_future().get() != files.files.size()) return state.SkipWithError("not every file was scanned");
    state.SetIterationTime(held.count());
  }
}

}  // namespace

BENCHMARK(security_scan_1GiB)->Unit(benchmark::kMillisecond);
BENCHMARK(security_scan_1GiB_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(security_scan_1TiB_sparse)->Unit(benchmark::kMillisecond);
BENCHMARK(security_scan_1TiB_sparse_baseline)->Unit(benchmark::kMillisecond);
// Each iteration waits for the whole scan, of which only the hold is timed.
BENCHMARK(security_scan_1GiB_main_thread_hold)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
