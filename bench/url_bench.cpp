// Parsing and serialising a corpus of addresses; the corpus comes from
// KOVEL_URL_CORPUS (scripts/bench makes it and times Node on the same file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "util/url.h"

namespace {

std::vector<std::string> load_corpus() {
  const char* path = std::getenv("KOVEL_URL_CORPUS");
  std::vector<std::string> lines;
  if (!path) return lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

void url_parse_corpus(benchmark::State& state) {
  const std::vector<std::string> corpus = load_corpus();
  if (corpus.empty()) {
    state.SkipWithError("set KOVEL_URL_CORPUS to a corpus file");
    return;
  }
  std::size_t sink = 0;
  for (auto _ : state) {
    for (const std::string& line : corpus) {
      const auto parsed = kovel::url::parse(line);
      sink += parsed ? parsed->href().size() : 1;
    }
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.counters["addresses"] = static_cast<double>(corpus.size());
}
BENCHMARK(url_parse_corpus)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
