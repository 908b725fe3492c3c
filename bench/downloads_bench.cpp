// Page-fed downloads: a kovel_update_chunk call as the main thread runs it
// (the JSON argument read, the base64 decoded, the bytes appended under the
// slot's lock) beside a plain append of the same bytes; and the chunk
// decoder beside a copy of the bytes it yields.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include "downloads/download_slot.h"
#include "shell/payload.h"
#include "shell/shell.h"
#include "support/temporary_folder.h"
#include "support/test_backend.h"
#include "update/update_commands.h"
#include "util/base64.h"

namespace {

using namespace kovel;

// Counted in payload bytes, 268,435,456 in all: the limit is reached after 128 chunks of 2 MiB or
// 65,536 chunks of 4 KiB.
constexpr std::uint64_t restart_after = 256ull << 20;  // keeps the file from filling the disk

// The fixed seed makes the bytes the same on every run, so a benchmark and its baseline of equal
// size work on identical data.
std::string random_bytes(std::size_t size) {
  std::mt19937 random(11);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The shell with the update slot, writing into a scratch temporary folder.
class UpdateShell {
 public:
  UpdateShell() : temporary_("kovel-bench-downloads-"), access_(std::move(config::build_access_table()).value()) {
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned. TMPDIR is redirected before the shell is built, so whatever reads it from then on
    // gets the scratch folder.
    if (const char* saved = std::getenv("TMPDIR")) saved_tmpdir_ = saved;
    setenv("TMPDIR", temporary_.path().c_str(), 1);
    shell_ = std::make_unique<shell::Shell>(std::make_shared<testing::TestBackend>(), access_);
    shell_->dispatcher().add(update::update_commands());
    shell_->states().manage(std::make_shared<shell::Guarded<downloads::UpdateSlot>>());
  }

  // The call's answer: true when it resolved.
  bool call(std::string_view command, nlohmann::json payload) {
    // The reply writes to this local by reference, and it is read as soon as dispatch returns. The
    // command must therefore answer before dispatch comes back; no answer by then counts as false.
    bool resolved = false;
    shell::Call call{std::string(command),
                     std::move(payload),
                     shell::Reply([&](shell::Answer answer) { resolved = answer.ok; }),
                     "main",
                     "main",
                     std::nullopt};
    shell_->dispatcher().dispatch(std::move(call), shell_->app());
    return resolved;
  }
  bool begin() { return call("kovel_update_begin", {{"filename", "bench.exe"}}); }

  // This body runs before the members are destroyed, so the environment stops pointing at the
  // scratch folder while that folder still exists.
  ~UpdateShell() {
    if (saved_tmpdir_)
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // A copy would restore TMPDIR a second time, possibly over a newer value.
  UpdateShell(const UpdateShell&) = delete;
  UpdateShell& operator=(const UpdateShell&) = delete;

 private:
  testing::TemporaryFolder temporary_;
  // Empty means TMPDIR was unset, which differs from set to an empty string: the destructor unsets
  // it in the first case and writes the empty string back in the second.
  std::optional<std::string> saved_tmpdir_;
  config::AccessTable access_;
  // Declared last so that it is destroyed first, while the access table it was built with and the
  // scratch folder are still there.
  std::unique_ptr<shell::Shell> shell_;
};

void update_chunk(benchmark::State& state, std::size_t size) {
  UpdateShell shell;
  if (!shell.begin()) return state.SkipWithError("begin failed");
  // The argument as the page's message carries it.
  const std::string message = nlohmann::json{{"data", base64::encode(random_bytes(size))}}.dump();
  std::uint64_t written = 0;
  for (auto _ : state) {
    // Parsed anew in each iteration, both because parsing is part of the measured cost and because
    // the call consumes the payload by move.
    auto payload = shell::parse_payload(message);
    if (!payload || !shell.call("kovel_update_chunk", std::move(payload).value()))
      return state.SkipWithError("chunk failed");
    written += size;
    // Beginning again happens with the clock stopped, so its cost stays out of the chunk figure.
    if (written >= restart_after) {
      state.PauseTiming();
      (void)shell.begin();
      written = 0;
      state.ResumeTiming();
    }
  }
  // Throughput counts the decoded bytes, not the base64 text, which is about a third longer; this
  // keeps the rate comparable with the baseline's.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The same bytes appended as the command appends them, with nothing else.
void update_chunk_baseline(benchmark::State& state, std::size_t size) {
  const testing::TemporaryFolder temporary("kovel-bench-write-");
  const std::string path = (temporary.path() / "plain").string();
  const std::string bytes = random_bytes(size);
  std::uint64_t written = 0;
  ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  for (auto _ : state) {
    // O_APPEND places each write at the current end of the file, so writing resumes at offset 0
    // after the truncate below without any seek.
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // A short write also ends the run, since the byte count reported at the end assumes whole
    // chunks.
    if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return state.SkipWithError("write failed");
    ::close(file);
    written += size;
    if (written >= restart_after) {
      state.PauseTiming();
      (void)::truncate(path.c_str(), 0);
      written = 0;
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void base64_decode_chunk(benchmark::State& state) {
  const std::string text = base64::encode(random_bytes(2u << 20));
  for (auto _ : state) benchmark::DoNotOptimize(base64::decode_chunk(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (2u << 20)));
}

void base64_decode_chunk_baseline(benchmark::State& state) {
  const std::string bytes = random_bytes(2u << 20);
  for (auto _ : state) {
    // The vector is allocated and zeroed in each iteration, so this baseline includes the cost of
    // obtaining an output buffer.
    std::vector<std::uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (2u << 20)));
}

// Initialising this constant runs the lambda during static initialisation, before main starts the
// benchmarks. The bool itself only gives the lambda something to initialise.
const bool registered = [] {
  // The sizes are all unsigned so that the pairs share one type, which the braced list needs to
  // compile.
  for (const auto& [name, size] : {std::pair{"update_chunk_4KiB", 4096u}, std::pair{"update_chunk_64KiB", 65536u},
                                   std::pair{"update_chunk_2MiB", 2u << 20}}) {
    benchmark::RegisterBenchmark(name, update_chunk, size)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string(name) + "_baseline").c_str(), update_chunk_baseline, size)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("base64_decode_chunk_2MiB", base64_decode_chunk)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("base64_decode_chunk_2MiB_baseline", base64_decode_chunk_baseline)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
