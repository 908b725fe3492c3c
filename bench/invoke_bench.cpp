// Admission and dispatch of a no-op command, beside a plain hash-map lookup
// of the command's name.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "config/own_commands.h"
#include "shell/shell.h"
#include "support/test_backend.h"

namespace {

using namespace kovel;

// The handler returns null at once and runs on the main-thread runner, so the time measured is
// that of the path leading to it.
const shell::CommandSpec noop[] = {
    {"tts_available", shell::Runner::main_thread,
     [](shell::CommandContext&) -> Result<nlohmann::json> { return nlohmann::json(nullptr); }},
};

// The access table, shell and origin are prepared once; an iteration builds a reply and a call,
// then passes them through invoke.
void invoke_noop(benchmark::State& state) {
  const auto access = std::move(config::build_access_table()).value();
  shell::Shell shell(std::make_shared<testing::TestBackend>(), access);
  shell.dispatcher().add(noop);
  const auto origin = config::call_origin_of(url::parse("https://web.kovel.ir/app/media-video").value());
  std::size_t answered = 0;
  const nlohmann::json arguments = nlohmann::json::object();
  for (auto _ : state) {
    shell::Reply reply([&](shell::Answer) { ++answered; });
    // The arguments are copied here because the call is moved away in each iteration.
    shell::Call call{"tts_available", arguments, std::move(reply), "main", "main", std::nullopt};
    shell.invoke(std::move(call), origin);
  }
  // Checked right after the loop, so every reply must have arrived by then: 1,000 iterations need
  // exactly 1,000 answers.
  if (answered != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a call went unanswered");
}
BENCHMARK(invoke_noop);

void invoke_noop_baseline(benchmark::State& state) {
  // The keys are views that own no text; the names they refer to must outlive the map.
  std::unordered_map<std::string_view, int> names;
  for (const auto& command : config::own_commands) names.emplace(command.name, 0);
  const std::string name = "tts_available";
  // The name is hashed again on each find, so the figure covers hashing and comparison as well as
  // the bucket lookup.
  for (auto _ : state) benchmark::DoNotOptimize(names.find(name));
}
BENCHMARK(invoke_noop_baseline);

}  // namespace

BENCHMARK_MAIN();
