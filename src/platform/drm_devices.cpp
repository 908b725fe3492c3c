#include "platform/drm_devices.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>
#include <system_error>
#include <tuple>

#include "platform/sys_files.h"

namespace kovel::platform {
namespace {

namespace fs = std::filesystem;

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

Folder open_folder(const fs::path& path) { return Folder(opendir(path.c_str()), closedir); }

std::string final_component(const fs::path& link) {
  std::error_code failed;
  const fs::path target = fs::canonical(link, failed);
  return failed ? std::string() : target.filename().string();
}

std::optional<double> read_temperature(const fs::path& device) {
  std::error_code failed;
  for (const fs::directory_entry& chip : fs::directory_iterator(device / "hwmon", failed)) {
    const std::optional<std::string> line = read_first_line(chip.path() / "temp1_input");
    if (!line) continue;
    long long millidegrees = 0;
    const auto [end, failure] = std::from_chars(line->data(), line->data() + line->size(), millidegrees);
    if (failure == std::errc() && end == line->data() + line->size()) return static_cast<double>(millidegrees) / 1000;
  }
  return std::nullopt;
}

DrmCard read_card(const fs::path& device) {
  DrmCard card;
  card.bus_id = final_component(device);
  card.vendor_id = read_first_line(device / "vendor").value_or("");
  card.driver = final_component(device / "driver");
  card.suspended = read_first_line(device / "power" / "runtime_status").value_or("") == "suspended";
  if (card.suspended) return card;
  card.product_name = read_first_line(device / "product_name").value_or("");
  if (const auto busy = read_decimal_file(device / "gpu_busy_percent")) card.busy_percent = static_cast<double>(*busy);
  card.vram_used = read_decimal_file(device / "mem_info_vram_used");
  card.vram_total = read_decimal_file(device / "mem_info_vram_total");
  card.gtt_used = read_decimal_file(device / "mem_info_gtt_used");
  card.gtt_total = read_decimal_file(device / "mem_info_gtt_total");
  card.temperature = read_temperature(device);
  return card;
}

std::string_view value_after(std::string_view line, std::size_t colon) {
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

}  // namespace

std::vector<DrmCard> read_drm_cards(const fs::path& sys_root) {
  std::vector<std::pair<std::uint64_t, fs::path>> numbered;
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator(sys_root / "class" / "drm", failed)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("card")) continue;
    if (const auto number = parse_decimal(std::string_view(name).substr(4)))
      numbered.emplace_back(*number, entry.path() / "device");
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<DrmCard> cards;
  cards.reserve(numbered.size());
  for (const auto& [number, device] : numbered) cards.push_back(read_card(device));
  return cards;
}

std::optional<DrmClient> parse_drm_fdinfo(std::string_view text) {
  DrmClient client;
  for (const std::string_view line : split_lines(text)) {
    const std::size_t colon = line.find(':');
    if (!line.starts_with("drm-") || colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    const std::string_view value = value_after(line, colon);
    if (key == "drm-pdev") {
      client.bus_id = value;
    } else if (key == "drm-client-id") {
      client.client_id = value;
    } else if (key.starts_with("drm-engine-") && !key.starts_with("drm-engine-capacity-")) {
      const std::vector<std::string_view> words = split_words(value);
      if (words.size() == 2 && words[1] == "ns")
        if (const auto ns = parse_decimal(words[0])) client.engine_ns[std::string(key.substr(11))] = *ns;
    }
  }
  if (client.client_id.empty()) return std::nullopt;
  return client;
}

std::vector<DrmClient> read_drm_clients(const fs::path& proc_root) {
  std::vector<DrmClient> clients;
  std::set<std::tuple<std::uint32_t, std::string, std::string>> seen;
  const Folder processes = open_folder(proc_root);
  if (!processes) return clients;
  while (const dirent* process = readdir(processes.get())) {
    const std::optional<std::uint64_t> pid = parse_decimal(process->d_name);
    if (!pid || *pid > UINT32_MAX) continue;
    const fs::path folder = proc_root / process->d_name;
    const Folder descriptors = open_folder(folder / "fd");
    if (!descriptors) continue;  // another user's process
    while (const dirent* descriptor = readdir(descriptors.get())) {
      if (!parse_decimal(descriptor->d_name)) continue;
      char target[64];
      const ssize_t length = readlink((folder / "fd" / descriptor->d_name).c_str(), target, sizeof target - 1);
      if (length <= 0 || !std::string_view(target, static_cast<std::size_t>(length)).starts_with("/dev/dri/")) continue;
      std::optional<DrmClient> client =
          parse_drm_fdinfo(read_small_file(folder / "fdinfo" / descriptor->d_name).value_or(""));
      if (!client || !seen.emplace(static_cast<std::uint32_t>(*pid), client->bus_id, client->client_id).second)
        continue;
      client->pid = static_cast<std::uint32_t>(*pid);
      clients.push_back(std::move(*client));
    }
  }
  return clients;
}

}  // namespace kovel::platform
