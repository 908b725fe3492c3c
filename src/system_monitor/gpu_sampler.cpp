#include "system_monitor/gpu_sampler.h"

#include "platform/machine_facts.h"
#include "platform/process.h"
#include "system_monitor/nvidia_smi.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;

// nvidia-smi answers in well under a second; one that hangs (a wedged
// driver) must not stop the sampling for good.
constexpr platform::CaptureLimits nvidia_limits{std::chrono::seconds(5), std::size_t{1024} * 1024};

// An outside run that fails or hangs reads as no output at all.
std::string hidden_output(const std::vector<std::string>& argv) {
  Result<std::string> output = platform::run_hidden_capture(argv, nvidia_limits);
  return output ? std::move(output).value() : std::string();
}

json empty_sample() { return {{"gpus", json::array()}, {"procs", json::object()}}; }

}  // namespace

json GpuRound::operator()() {
  std::vector<json> gpus = parse_nvidia_query(hidden_output(nvidia_query_argv()));
  json procs = json::object();
  if (!gpus.empty()) merge_nvidia_pmon(hidden_output(nvidia_pmon_argv()), procs);
  // The sampler reads the memory total itself: no lock of another state stands between it and the figure.
  const std::uint64_t memory_total = platform::read_memory(roots_.proc).total;
  const EngineRates rates = engines_.rates(platform::read_drm_clients(roots_.proc), std::chrono::steady_clock::now());
  merge_drm_cards(gpus, procs, platform::read_drm_cards(roots_.sys), rates, memory_total);
  return {{"gpus", std::move(gpus)}, {"procs", std::move(procs)}, {"t", unix_seconds()}};
}

GpuSampler::GpuSampler(Round round, std::chrono::milliseconds between)
    : round_(std::move(round)), between_(between), latest_(empty_sample()) {}

GpuSampler::~GpuSampler() {
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void GpuSampler::start() {
  std::lock_guard hold(mutex_);
  if (!thread_.joinable() && !stopping_) thread_ = std::thread(&GpuSampler::run, this);
}

json GpuSampler::latest() const {
  std::lock_guard hold(mutex_);
  return latest_;
}

void GpuSampler::run() {
  for (;;) {
    json sample;
    try {
      sample = round_();
    } catch (const std::exception&) {
      // A round that fails keeps the last sample; the next may succeed.
    }
    std::unique_lock hold(mutex_);
    if (stopping_) return;
    if (!sample.is_null()) latest_ = std::move(sample);
    if (wake_.wait_for(hold, between_, [this] { return stopping_; })) return;
  }
}

}  // namespace kovel::system_monitor
