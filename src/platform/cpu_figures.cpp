#include "platform/cpu_figures.h"

#include <charconv>
#include <map>
#include <set>
#include <utility>

#include "platform/sys_files.h"

namespace kovel::platform {
namespace {

namespace fs = std::filesystem;

// user nice system idle iowait irq softirq steal; guest and guest_nice are
// already inside user and nice.
constexpr std::size_t counted_fields = 8;

CpuTimes parse_times(const std::vector<std::string_view>& words) {
  CpuTimes times;
  for (std::size_t i = 1; i < words.size() && i <= counted_fields; ++i) {
    const std::uint64_t value = parse_decimal(words[i]).value_or(0);
    times.total += value;
    if (i == 4 || i == 5) times.idle += value;
  }
  return times;
}

// "key\t: value" lines of one /proc/cpuinfo block.
std::string_view cpuinfo_value(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return {};
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || line.find_first_not_of(" \t", key.size()) != colon) return {};
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

struct CpuinfoEntries {
  std::string first_brand;
  std::map<unsigned, std::uint64_t> mhz;  // by processor number
};

CpuinfoEntries parse_cpuinfo(std::string_view text) {
  CpuinfoEntries entries;
  std::optional<unsigned> processor;
  for (const std::string_view line : split_lines(text)) {
    if (const std::string_view number = cpuinfo_value(line, "processor"); !number.empty()) {
      const std::optional<std::uint64_t> parsed = parse_decimal(number);
      processor = parsed ? std::optional<unsigned>(static_cast<unsigned>(*parsed)) : std::nullopt;
    } else if (const std::string_view brand = cpuinfo_value(line, "model name");
               !brand.empty() && entries.first_brand.empty()) {
      entries.first_brand = brand;
    } else if (const std::string_view clock = cpuinfo_value(line, "cpu MHz"); !clock.empty() && processor) {
      double value = 0;
      const auto [end, failure] = std::from_chars(clock.data(), clock.data() + clock.size(), value);
      if (failure == std::errc() && value >= 0) entries.mhz[*processor] = static_cast<std::uint64_t>(value);
    }
  }
  return entries;
}

}  // namespace

CpuCounters parse_proc_stat(std::string_view text) {
  CpuCounters counters;
  for (const std::string_view line : split_lines(text)) {
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    if (words[0] == "cpu") {
      counters.all = parse_times(words);
    } else if (words[0].starts_with("cpu")) {
      const std::optional<std::uint64_t> number = parse_decimal(words[0].substr(3));
      if (!number) continue;
      counters.processors.push_back(parse_times(words));
      counters.numbers.push_back(static_cast<unsigned>(*number));
    } else if (words[0] == "btime" && words.size() > 1) {
      counters.boot_time = parse_decimal(words[1]).value_or(0);
    }
  }
  return counters;
}

CpuCounters read_cpu_counters(const fs::path& proc_root) {
  return parse_proc_stat(read_small_file(proc_root / "stat").value_or(""));
}

float cpu_usage(const CpuTimes& before, const CpuTimes& after) {
  if (after.total <= before.total || after.idle < before.idle) return 0;
  const std::uint64_t total = after.total - before.total;
  const std::uint64_t idle = std::min(after.idle - before.idle, total);
  return static_cast<float>(100.0 * static_cast<double>(total - idle) / static_cast<double>(total));
}

ProcessorFacts read_processor_facts(const fs::path& proc_root, const fs::path& sys_root,
                                    const std::vector<unsigned>& numbers) {
  const CpuinfoEntries cpuinfo = parse_cpuinfo(read_small_file(proc_root / "cpuinfo").value_or(""));
  ProcessorFacts facts;
  facts.brand = cpuinfo.first_brand;
  std::set<std::pair<std::uint64_t, std::uint64_t>> cores;
  for (const unsigned number : numbers) {
    const fs::path cpu = sys_root / "devices" / "system" / "cpu" / ("cpu" + std::to_string(number));
    if (const auto khz = read_decimal_file(cpu / "cpufreq" / "scaling_cur_freq")) {
      facts.mhz.push_back(*khz / 1000);
    } else {
      const auto found = cpuinfo.mhz.find(number);
      facts.mhz.push_back(found == cpuinfo.mhz.end() ? 0 : found->second);
    }
    const auto package = read_decimal_file(cpu / "topology" / "physical_package_id");
    const auto core = read_decimal_file(cpu / "topology" / "core_id");
    if (package && core) cores.emplace(*package, *core);
  }
  if (!cores.empty()) facts.physical = cores.size();
  return facts;
}

}  // namespace kovel::platform
