/*
 * Turns engine time counters into percentages and folds them, with each card's memory and
 * temperature, into the GPU list and the process table. EngineClock::rates compares a round's
 * counters with those of the round before and sums the differences by card and by process, under
 * the words engine_type gives. merge_drm_cards then looks up each card by bus id and either fills
 * in the matching NVIDIA object or appends a new one. The clock's last reading is the only state
 * kept between calls, so the same EngineClock must serve successive rounds in time order.
 */
#include "system_monitor/drm_adapters.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "system_monitor/json_number.h"
#include "util/utf8.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;

// The domain is a number so that padding does not matter: "00000000" and "0000" both read as 0.
// The rest is compared as text.
struct BusId {
  unsigned long long domain = 0;
  std::string rest;  // "01:00.0", lower case
};

std::optional<BusId> split_bus_id(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  BusId id;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + colon, id.domain, 16);
  // The hex digits must fill everything before the colon, so ":00.0" and "00x0:01:00.0" are both
  // refused.
  if (colon == 0 || failure != std::errc() || end != text.data() + colon) return std::nullopt;
  for (const char c : text.substr(colon + 1))
    id.rest.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return id;
}

std::string vendor_word(const std::string& vendor_id) {
  if (vendor_id == "0x1002") return "AMD";
  if (vendor_id == "0x8086") return "Intel";
  if (vendor_id == "0x10de") return "NVIDIA";
  return {};
}

json engines_of(const EngineRates& rates, const platform::DrmCard& card) {
  json engines = json::object();
  if (const auto found = rates.by_card.find(card.bus_id); found != rates.by_card.end())
    for (const auto& [type, percent] : found->second) engines[type] = finite_or_null(percent);
  // amdgpu's own busy figure covers the graphics engine even without clients we may read.
  if (card.busy_percent) {
    // The larger figure wins: clients adding up to 30 on a card that reports 45 give 45. A missing
    // or null "3D" counts as 0.
    const double drawn = engines.contains("3D") && engines["3D"].is_number() ? engines["3D"].get<double>() : 0;
    engines["3D"] = finite_or_null(std::min(100.0, std::max(drawn, *card.busy_percent)));
  }
  return engines;
}

// The busiest engine stands for the whole card, not the sum: 3D at 40 and Copy at 25 give 40. No
// engines give 0.
double highest(const json& engines) {
  double top = 0;
  for (const json& value : engines) top = std::max(top, value.is_number() ? value.get<double>() : 0.0);
  return top;
}

// Without a GTT total, half the system memory stands in: 16 GiB of memory gives 8 GiB.
double shared_total(const platform::DrmCard& card, std::uint64_t memory_total) {
  return card.gtt_total ? static_cast<double>(*card.gtt_total) : static_cast<double>(memory_total) / 2;
}

json adapter_object(const platform::DrmCard& card, json engines, std::uint64_t memory_total) {
  std::string name = card.product_name;
  if (name.empty()) name = vendor_word(card.vendor_id).empty() ? "GPU" : vendor_word(card.vendor_id) + " GPU";
  const auto bytes = [](const std::optional<std::uint64_t>& value) { return static_cast<double>(value.value_or(0)); };
  // Braced initialisers run left to right, so "util" reads engines before the next entry moves it
  // away; keep these two in this order. Unknown memory use is written as 0, an unknown temperature
  // as null.
  return {{"id", utf8::replace_invalid(card.bus_id)},
          {"vendor", "windows"},
          {"name", utf8::replace_invalid(name)},
          {"util", finite_or_null(highest(engines))},
          {"engines", std::move(engines)},
          {"ded_used", bytes(card.vram_used)},
          {"ded_total", bytes(card.vram_total)},
          {"shared_used", bytes(card.gtt_used)},
          {"shared_total", finite_or_null(shared_total(card, memory_total))},
          {"temp", card.temperature ? finite_or_null(*card.temperature) : json(nullptr)},
          {"driver", card.driver.empty() ? json(nullptr) : json(utf8::replace_invalid(card.driver))},
          {"driver_date", nullptr},
          {"location", utf8::replace_invalid(card.bus_id)}};
}

}  // namespace

EngineRates EngineClock::rates(const std::vector<platform::DrmClient>& clients,
                               std::chrono::steady_clock::time_point now) {
  const bool first = previous_.empty() && previous_time_ == std::chrono::steady_clock::time_point{};
  const double elapsed_ns = std::chrono::duration<double, std::nano>(now - previous_time_).count();
  std::map<Key, std::uint64_t> current;
  EngineRates rates;
  for (const platform::DrmClient& client : clients) {
    for (const auto& [engine, ns] : client.engine_ns) {
      Key key{client.pid, client.bus_id, client.client_id, engine};
      const auto before = previous_.find(key);
      // Stored before the checks below, so an engine seen for the first time has a reading to
      // compare with in the next round.
      current.emplace(std::move(key), ns);
      // A counter that went back must be skipped, as the unsigned subtraction below would wrap to
      // a huge value.
      if (first || elapsed_ns <= 0 || before == previous_.end() || ns < before->second) continue;
      // 500,000,000 ns of engine time over a round of 2,500,000,000 ns is 20 percent.
      const double percent = 100.0 * static_cast<double>(ns - before->second) / elapsed_ns;
      const std::string type = engine_type(engine);
      double& card = rates.by_card[client.bus_id][type];
      // The card's sum is capped here, the process's is not: two clients of one process at 70 and
      // 60 give the card 100 and the process 130, which merge_drm_cards caps later.
      card = std::min(100.0, card + percent);
      rates.by_process[client.pid][type] += percent;
    }
  }
  // Replacing the whole map also drops the clients that have gone.
  previous_ = std::move(current);
  previous_time_ = now;
  return rates;
}

std::string engine_type(std::string_view drm_engine) {
  struct Word {
    std::string_view prefix;
    std::string_view type;
  };
  // Longest first where one name begins another ("video-enhance", "video").
  static constexpr Word words[] = {{"video-enhance", "VideoProcessing"},
                                   {"vecs", "VideoProcessing"},
                                   {"gfx", "3D"},
                                   {"render", "3D"},
                                   {"rcs", "3D"},
                                   {"gpu", "3D"},
                                   {"fragment", "3D"},
                                   {"vertex", "3D"},
                                   {"compute", "Compute"},
                                   {"ccs", "Compute"},
                                   {"dma", "Copy"},
                                   {"copy", "Copy"},
                                   {"bcs", "Copy"},
                                   {"dec", "VideoDecode"},
                                   {"video", "VideoDecode"},
                                   {"vcs", "VideoDecode"},
                                   {"jpeg", "VideoDecode"},
                                   {"enc", "VideoEncode"}};
  // The first matching prefix wins, so a numbered name such as "vcs1" is still "VideoDecode". Case
  // counts: "RCS" gives "Other".
  for (const Word& word : words)
    if (drm_engine.starts_with(word.prefix)) return std::string(word.type);
  return "Other";
}

// "00000000:0A:00.0" and "0000:0a:00.0" match: both domains are 0 and the rest is equal in lower
// case. An id that cannot be split matches nothing, not even itself.
bool same_bus_id(std::string_view nvidia, std::string_view pci) {
  const std::optional<BusId> a = split_bus_id(nvidia), b = split_bus_id(pci);
  return a && b && a->domain == b->domain && a->rest == b->rest;
}

void merge_drm_cards(std::vector<json>& gpus, json& procs, const std::vector<platform::DrmCard>& cards,
                     const EngineRates& rates, std::uint64_t memory_total) {
  // A process gets its busiest engine type, at most 100. Pids without rates keep the figure
  // already in procs, as all do in the clock's first round.
  for (const auto& [pid, types] : rates.by_process) {
    double top = 0;
    for (const auto& [type, percent] : types) top = std::max(top, percent);
    procs[std::to_string(pid)] = finite_or_null(std::min(top, 100.0));
  }
  for (const platform::DrmCard& card : cards) {
    json engines = engines_of(rates, card);
    const auto nvidia = std::find_if(gpus.begin(), gpus.end(), [&](const json& gpu) {
      return gpu.value("vendor", "") == "nvidia" && same_bus_id(gpu.value("location", ""), card.bus_id);
    });
    if (nvidia == gpus.end()) {
      // push_back may invalidate the iterator and engines is moved from, so this branch must leave
      // the iteration here.
      gpus.push_back(adapter_object(card, std::move(engines), memory_total));
      continue;
    }
    if (!engines.empty()) (*nvidia)["engines"] = std::move(engines);
    (*nvidia)["shared_used"] = static_cast<double>(card.gtt_used.value_or(0));
    (*nvidia)["shared_total"] = finite_or_null(shared_total(card, memory_total));
  }
}

}  // namespace kovel::system_monitor
