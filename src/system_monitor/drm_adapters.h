// The graphics cards of the DRM subsystem merged into the GPU list that
// nvidia-smi began: engine use per card and per process from the clients'
// engine time, memory and temperature from the card.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/drm_devices.h"

namespace kovel::system_monitor {

struct EngineRates {
  std::map<std::string, std::map<std::string, double>> by_card;       // bus id, engine type: percent, at most 100
  std::map<std::uint32_t, std::map<std::string, double>> by_process;  // pid, engine type: percent summed over cards
};

// Engine time only means something as a rate, so this keeps the previous
// round's reading; the first round gives no rates.
class EngineClock {
 public:
  EngineRates rates(const std::vector<platform::DrmClient>& clients, std::chrono::steady_clock::time_point now);

 private:
  using Key = std::tuple<std::uint32_t, std::string, std::string, std::string>;  // pid, bus id, client, engine
  std::map<Key, std::uint64_t> previous_;
  std::chrono::steady_clock::time_point previous_time_{};
};

// The engine type word of a DRM engine name: "gfx" and "render" are "3D",
// "dec" and "video" "VideoDecode", and so on; "Other" when unknown.
std::string engine_type(std::string_view drm_engine);

// Whether nvidia-smi's bus id ("00000000:01:00.0") and a PCI address
// ("0000:01:00.0") name the same device.
bool same_bus_id(std::string_view nvidia, std::string_view pci);

// An NVIDIA object with a card's bus id takes that card's engines (when it
// has any) and shared memory; every other card is appended as an adapter
// object. Per-process figures from the engine time replace nvidia-smi's.
void merge_drm_cards(std::vector<nlohmann::json>& gpus, nlohmann::json& procs,
                     const std::vector<platform::DrmCard>& cards, const EngineRates& rates, std::uint64_t memory_total);

}  // namespace kovel::system_monitor
