// The GPU figures, sampled in the background: one round runs nvidia-smi
// and reads the DRM cards, then the sampler waits 2.5 s before the next.
// sysmon_gpus only copies the latest sample, so it never waits for an
// outside program. The thread belongs to the sampler, which stops and joins
// it when it goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "system_monitor/drm_adapters.h"
#include "system_monitor/sysmon_state.h"

namespace kovel::system_monitor {

// One round's sample ({"gpus", "procs", "t"}), made from the machine.
class GpuRound {
 public:
  explicit GpuRound(MachineRoots roots = {}) : roots_(std::move(roots)) {}
  nlohmann::json operator()();

 private:
  MachineRoots roots_;
  EngineClock engines_;
};

class GpuSampler {
 public:
  using Round = std::function<nlohmann::json()>;

  static constexpr std::chrono::milliseconds pause{2500};

  explicit GpuSampler(Round round = GpuRound(), std::chrono::milliseconds between = pause);
  ~GpuSampler();
  GpuSampler(const GpuSampler&) = delete;
  GpuSampler& operator=(const GpuSampler&) = delete;

  // The first call starts the rounds; later calls do nothing.
  void start();
  // The last finished round's sample; {"gpus": [], "procs": {}} before the first.
  nlohmann::json latest() const;

 private:
  void run();

  Round round_;
  std::chrono::milliseconds between_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // under mutex_
  nlohmann::json latest_;  // under mutex_
  std::thread thread_;     // started once, under mutex_
};

}  // namespace kovel::system_monitor
