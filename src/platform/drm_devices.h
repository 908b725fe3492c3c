// Graphics cards as the DRM subsystem shows them: figures from each card's
// sysfs device, and the engine time of every process's DRM clients from
// /proc/<pid>/fdinfo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kovel::platform {

struct DrmCard {
  std::string bus_id;     // the device's PCI address, "0000:03:00.0"
  std::string vendor_id;  // "0x1002", "0x8086", "0x10de", ...
  std::string driver;     // "amdgpu", "i915", ...; "" when unbound
  std::string product_name;
  // A runtime-suspended card is not asked for its figures: reading them
  // would wake it.
  bool suspended = false;
  std::optional<double> busy_percent;
  std::optional<std::uint64_t> vram_used, vram_total, gtt_used, gtt_total;  // bytes
  std::optional<double> temperature;                                        // degrees Celsius
};

// card0, card1, ... (not their connectors), in number order.
std::vector<DrmCard> read_drm_cards(const std::filesystem::path& sys_root);

// One DRM client of one process: several descriptors of the same client
// count once.
struct DrmClient {
  std::uint32_t pid = 0;
  std::string bus_id;                              // drm-pdev
  std::string client_id;                           // drm-client-id
  std::map<std::string, std::uint64_t> engine_ns;  // engine name ("gfx", "render", "video", ...) to busy time
};

// The drm-* keys of one fdinfo text; nothing when it is no DRM client.
std::optional<DrmClient> parse_drm_fdinfo(std::string_view text);

// The clients of every process whose descriptors we may read.
std::vector<DrmClient> read_drm_clients(const std::filesystem::path& proc_root);

}  // namespace kovel::platform
