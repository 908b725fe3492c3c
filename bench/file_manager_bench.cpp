// The file manager's heavy commands beside the command-line tools that do
// the same work, on the same trees in the same run: a listing beside
// `ls -la`, a search beside `find -iname`, properties beside `du -sb`,
// copies beside `cp` and `cp -r`, a move across file systems beside `mv`.
// The commands run on the blocking pool; a listing's figures also give the
// main thread's part (the answer's hand-over to the page), and the peak
// memory of building the answer and its envelope beside the answer's size,
// each in its worst repetition too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "file_manager/browse.h"
#include "file_manager/properties.h"
#include "file_manager/transfer.h"
#include "platform/process.h"
#include "shell/gtk/gtk_bridge.h"
#include "shell/gtk/invoke_message.h"
#include "shell/written_json.h"
#include "support/temporary_folder.h"

namespace {

using namespace kovel;
namespace fs = std::filesystem;

void make_file(const fs::path& path, std::size_t size = 0) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (size > 0) {
    const std::string chunk(std::min<std::size_t>(size, 1 << 20), 'x');
    for (std::size_t left = size; left > 0;) {
      const std::size_t piece = std::min(left, chunk.size());
      if (::write(fd, chunk.data(), piece) != static_cast<ssize_t>(piece)) break;
      left -= piece;
    }
  }
  ::close(fd);
}

// A folder of count files named like a user's downloads.
fs::path flat_folder(const fs::path& under, const std::string& name, std::size_t count) {
  const fs::path folder = under / name;
  fs::create_directories(folder);
  for (std::size_t i = 0; i < count; ++i) make_file(folder / ("Document " + std::to_string(i) + ".pdf"), i % 7);
  return folder;
}

// 300 folders of 999 files and one subfolder each: 300,000 items, a few
// of them named like the query.
fs::path search_tree_fixture(const fs::path& under) {
  const fs::path root = under / "tree";
  for (int folder = 0; folder < 300; ++folder) {
    const fs::path here = root / ("folder-" + std::to_string(folder));
    fs::create_directories(here / "sub");
    for (int file = 0; file < 998; ++file) make_file(here / ("photo_" + std::to_string(file) + ".jpg"), 3);
    make_file(here / (folder % 50 == 0 ? "Needle-Report.txt" : "plain.txt"), 10);
  }
  return root;
}

struct Fixtures {
  Fixtures()
      : temporary("kovel-bench-fm-"), shm(fs::path("/dev/shm") / ("kovel-bench-fm-" + std::to_string(::getpid()))) {
    // The trash of the moved sources lives on the same file system as the trees.
    const fs::path home = temporary.path() / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    fs::create_directories(shm);
  }
  ~Fixtures() {
    std::error_code ignored;
    fs::remove_all(shm, ignored);
  }
  testing::TemporaryFolder temporary;
  fs::path shm;
};

Fixtures& fixtures() {
  static Fixtures made;
  return made;
}

bool run_tool(const std::vector<std::string>& argv) {
  const auto ran = platform::run_and_wait(argv, platform::Output::capture);
  if (!ran || ran->exit_code != 0) return false;
  benchmark::DoNotOptimize(ran->output.size());
  return true;
}

const fs::path& listing_folder(std::size_t count) {
  static std::map<std::size_t, fs::path> folders;
  auto& folder = folders[count];
  if (folder.empty()) {
    folder = flat_folder(fixtures().temporary.path(), "flat-" + std::to_string(count), count);
    ::sync();
  }
  return folder;
}

const fs::path& search_root() {
  static const fs::path root = [] {
    fs::path made = search_tree_fixture(fixtures().temporary.path());
    ::sync();
    return made;
  }();
  return root;
}

// A figure of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes.
double status_bytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return std::stod(line.substr(key.size())) * 1024;
  return 0;
}

// Resident memory as it stands, with the peak reset to it.
double resident_now() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return status_bytes("VmRSS:");
}

// Every large block straight from the system and back to it, so that the
// resident figures follow the blocks a listing takes.
void large_blocks_from_the_system() { ::mallopt(M_MMAP_THRESHOLD, 1 << 20); }

// The peak memory of a listing as the shell answers it, read and written on
// the blocking pool and put in its envelope there, beside the answer's size.
// These run before any answer becomes a script string: the engine gives such
// a string's memory back whenever it likes, which would hide memory taken
// while a later listing is measured.
void fm_list_memory(benchmark::State& state, std::size_t count) {
  const std::string folder = listing_folder(count).string();
  large_blocks_from_the_system();
  double answer_bytes = 0, peak_bytes = 0;
  for (auto _ : state) {
    const double before = resident_now();
    auto listed = file_manager::list_folder(folder);
    if (!listed) return state.SkipWithError(listed.error().c_str());
    shell::Answer answer{true, std::move(*listed)};
    answer_bytes = static_cast<double>(shell::written_text(answer.value)->size());
    const std::vector<std::uint8_t> envelope = shell::gtk::answer_envelope(std::move(answer));
    peak_bytes = status_bytes("VmHWM:") - before;
    benchmark::DoNotOptimize(envelope.data());
  }
  state.counters["answer_bytes"] = answer_bytes;
  state.counters["peak_bytes"] = peak_bytes;
}

// The listing as the shell answers it, then handed over on the main
// thread, where the bridge makes it a script string for the page.
void fm_list(benchmark::State& state, std::size_t count) {
  const std::string folder = listing_folder(count).string();
  large_blocks_from_the_system();
  JSCContext* script = jsc_context_new();
  double hold_ns = 0;
  for (auto _ : state) {
    auto listed = file_manager::list_folder(folder);
    if (!listed) return state.SkipWithError(listed.error().c_str());
    const std::vector<std::uint8_t> envelope = shell::gtk::answer_envelope({true, std::move(*listed)});
    const auto handed = std::chrono::steady_clock::now();
    JSCValue* value = shell::gtk::answer_script_string(script, envelope);
    hold_ns = static_cast<double>(std::chrono::nanoseconds(std::chrono::steady_clock::now() - handed).count());
    g_object_unref(value);
  }
  g_object_unref(script);
  state.counters["hold_ns"] = hold_ns;
}

void fm_list_baseline(benchmark::State& state, std::size_t count) {
  const std::string folder = listing_folder(count).string();
  for (auto _ : state)
    if (!run_tool({"ls", "-la", folder})) return state.SkipWithError("ls failed");
}

void fm_search(benchmark::State& state) {
  const std::string root = search_root().string();
  for (auto _ : state) {
    const auto found = file_manager::search_tree(root, "needle", 500);
    const auto* text = shell::written_text(found);
    if (nlohmann::json::parse(text->begin(), text->end()).at("entries").size() != 6)
      return state.SkipWithError("the needles were not all found");
  }
}

void fm_search_baseline(benchmark::State& state) {
  const std::string root = search_root().string();
  for (auto _ : state)
    if (!run_tool({"find", root, "-iname", "*needle*"})) return state.SkipWithError("find failed");
}

void fm_props(benchmark::State& state) {
  const std::string root = search_root().string();
  for (auto _ : state) {
    const auto props = file_manager::properties(root);
    if (!props) return state.SkipWithError(props.error().c_str());
    benchmark::DoNotOptimize(props->dump().size());
  }
}

void fm_props_baseline(benchmark::State& state) {
  const std::string root = search_root().string();
  for (auto _ : state)
    if (!run_tool({"du", "-sb", root})) return state.SkipWithError("du failed");
}

// Copies source into a fresh folder beside it each round; the copy is removed untimed.
template <class Copy>
void copy_rounds(benchmark::State& state, const fs::path& source, Copy copy) {
  const fs::path into = source.parent_path() / "copies";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(into);
    fs::create_directories(into);
    ::sync();  // no write-back of an earlier round in this one's time
    state.ResumeTiming();
    if (!copy(source.string(), into.string())) return state.SkipWithError("copy failed");
  }
  fs::remove_all(into);
}

// On tmpfs: on the shared disk of a busy machine even cp's own figure
// varies fourfold from one run to the next.
const fs::path& big_file() {
  static const fs::path file = [] {
    const fs::path path = fixtures().shm / "big.bin";
    make_file(path, std::size_t(1) << 30);
    ::sync();
    return path;
  }();
  return file;
}

const fs::path& small_files() { return listing_folder(10'000); }

bool fm_copy_into(const std::string& source, const std::string& into) {
  return static_cast<bool>(file_manager::copy_entries({source}, into));
}
bool cp_into(const std::string& source, const std::string& into) { return run_tool({"cp", "-r", source, into}); }

void fm_copy_1GiB(benchmark::State& state) { copy_rounds(state, big_file(), fm_copy_into); }
void fm_copy_1GiB_baseline(benchmark::State& state) {
  copy_rounds(state, big_file(), [](const std::string& source, const std::string& into) {
    return run_tool({"cp", source, into});
  });
}
void fm_copy_10k_files(benchmark::State& state) { copy_rounds(state, small_files(), fm_copy_into); }
void fm_copy_10k_files_baseline(benchmark::State& state) { copy_rounds(state, small_files(), cp_into); }

// A folder of 64 files of 1 MiB, moved from the trees' file system to tmpfs.
template <class Move>
void move_rounds(benchmark::State& state, Move move) {
  const fs::path source = fixtures().temporary.path() / "to-move";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(fixtures().shm / "to-move");
    fs::create_directories(source);
    for (int i = 0; i < 64; ++i) make_file(source / ("part-" + std::to_string(i)), 1 << 20);
    ::sync();
    state.ResumeTiming();
    if (!move(source.string(), fixtures().shm.string())) return state.SkipWithError("move failed");
  }
}

void fm_move_across_file_systems(benchmark::State& state) {
  move_rounds(state, [](const std::string& source, const std::string& into) {
    return static_cast<bool>(file_manager::move_entries({source}, into));
  });
}
void fm_move_across_file_systems_baseline(benchmark::State& state) {
  move_rounds(state, [](const std::string& source, const std::string& into) { return run_tool({"mv", source, into}); });
}

// The worst and the best repetition beside the median: a listing's memory
// and hold must stay within their aims in every one.
double largest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }
double smallest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

const bool registered = [] {
  for (const auto& [name, count] :
       {std::pair{"fm_list_100k_memory", 100'000u}, std::pair{"fm_list_1M_memory", 1'000'000u}})
    benchmark::RegisterBenchmark(name, fm_list_memory, count)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("max", largest)
        ->ComputeStatistics("min", smallest);
  for (const auto& [name, count] :
       {std::pair{"fm_list_10k", 10'000u}, std::pair{"fm_list_100k", 100'000u}, std::pair{"fm_list_1M", 1'000'000u}}) {
    benchmark::RegisterBenchmark(name, fm_list, count)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("max", largest)
        ->ComputeStatistics("min", smallest);
    benchmark::RegisterBenchmark((std::string(name) + "_baseline").c_str(), fm_list_baseline, count)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("fm_search_300k", fm_search)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_search_300k_baseline", fm_search_baseline)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_props_300k", fm_props)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_props_300k_baseline", fm_props_baseline)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_copy_1GiB", fm_copy_1GiB)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_copy_1GiB_baseline", fm_copy_1GiB_baseline)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_copy_10k_files", fm_copy_10k_files)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_copy_10k_files_baseline", fm_copy_10k_files_baseline)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_move_across_file_systems", fm_move_across_file_systems)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fm_move_across_file_systems_baseline", fm_move_across_file_systems_baseline)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
