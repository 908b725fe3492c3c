// Serving an embedded asset, decompression included, beside a plain copy of
// the bytes it decompresses to.
#include <benchmark/benchmark.h>

#include <cstring>

#include "config/assets.h"

namespace {

using namespace kovel;

// The provider over the embedded table is built once before the loop, so an iteration times only
// serve_local for one path. DoNotOptimize keeps the compiler from discarding a result that nothing
// reads.
void serve_splash(benchmark::State& state) {
  const config::AssetProvider assets(config::embedded_asset_table());
  for (auto _ : state) benchmark::DoNotOptimize(config::serve_local(assets, "/splash.html"));
}
BENCHMARK(serve_splash);

void serve_splash_baseline(benchmark::State& state) {
  const config::AssetProvider assets(config::embedded_asset_table());
  // Decoded once and untimed, so that the loop below handles plain bytes only.
  const std::string decoded = assets.get("/splash.html").value();
  for (auto _ : state) {
    // Constructed inside the loop on purpose: the baseline pays for a fresh allocation and its
    // zero fill as well as for the memcpy.
    std::string copy(decoded.size(), '\0');
    std::memcpy(copy.data(), decoded.data(), decoded.size());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(serve_splash_baseline);

void serve_font(benchmark::State& state) {
  const config::AssetProvider assets(config::embedded_asset_table());
  for (auto _ : state) benchmark::DoNotOptimize(config::serve_local(assets, "/vazirmatn.woff2"));
}
BENCHMARK(serve_font);

void serve_font_baseline(benchmark::State& state) {
  const config::AssetProvider assets(config::embedded_asset_table());
  const std::string decoded = assets.get("/vazirmatn.woff2").value();
  for (auto _ : state) {
    std::string copy(decoded.size(), '\0');
    std::memcpy(copy.data(), decoded.data(), decoded.size());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(serve_font_baseline);

}  // namespace

BENCHMARK_MAIN();
