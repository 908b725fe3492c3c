#include "system_monitor/nvidia_smi.h"

#include <algorithm>
#include <cmath>

#include "platform/sys_files.h"
#include "system_monitor/json_number.h"
#include "system_monitor/number_text.h"
#include "util/unicode_text.h"
#include "util/utf8.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;

constexpr double mebibyte = 1024.0 * 1024.0;

std::vector<std::string> fields_of(std::string_view line) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.emplace_back(trim_white_space(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

double number_or_zero(const std::vector<std::string>& fields, std::size_t index) {
  if (index >= fields.size()) return 0;
  return parse_number(fields[index]).value_or(0);
}

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A process id as pmon prints it: decimal, an optional "+", within 32 bits.
std::optional<std::uint32_t> parse_pid(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  const std::optional<std::uint64_t> value = platform::parse_decimal(text);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

std::vector<std::string> nvidia_query_argv() {
  return {"nvidia-smi",
          "--query-gpu=index,name,utilization.gpu,memory.used,memory.total,temperature.gpu,driver_version,pci.bus_id,"
          "utilization.encoder,utilization.decoder",
          "--format=csv,noheader,nounits"};
}

std::vector<std::string> nvidia_pmon_argv() { return {"nvidia-smi", "pmon", "-c", "1", "-s", "u"}; }

std::vector<json> parse_nvidia_query(std::string_view output) {
  std::vector<json> gpus;
  for (const std::string_view line : platform::split_lines(output)) {
    const std::vector<std::string> fields = fields_of(without_carriage_return(line));
    if (fields.size() < 8) continue;
    const double util = number_or_zero(fields, 2);
    const std::optional<double> temperature = parse_number(fields[5]);
    gpus.push_back({{"id", utf8::replace_invalid("nv" + fields[0])},
                    {"vendor", "nvidia"},
                    {"name", utf8::replace_invalid(fields[1])},
                    {"util", finite_or_null(util)},
                    {"engines",
                     {{"3D", finite_or_null(util)},
                      {"VideoEncode", finite_or_null(number_or_zero(fields, 8))},
                      {"VideoDecode", finite_or_null(number_or_zero(fields, 9))}}},
                    {"ded_used", finite_or_null(number_or_zero(fields, 3) * mebibyte)},
                    {"ded_total", finite_or_null(number_or_zero(fields, 4) * mebibyte)},
                    {"temp", temperature ? finite_or_null(*temperature) : json(nullptr)},
                    {"driver", utf8::replace_invalid(fields[6])},
                    {"location", utf8::replace_invalid(fields[7])}});
  }
  return gpus;
}

void merge_nvidia_pmon(std::string_view output, json& procs) {
  for (const std::string_view line : platform::split_lines(output)) {
    if (line.starts_with('#')) continue;
    const std::vector<std::string_view> fields = platform::split_words(without_carriage_return(line));
    if (fields.size() < 4) continue;
    const std::optional<std::uint32_t> pid = parse_pid(fields[1]);
    const std::optional<double> sm = parse_number(fields[3]);
    if (!pid || !sm) continue;
    const std::string key = std::to_string(*pid);
    const double stored = procs.contains(key) && procs[key].is_number() ? procs[key].get<double>() : 0;
    const double highest = std::isnan(*sm) ? stored : std::max(stored, *sm);
    procs[key] = finite_or_null(highest);
  }
}

}  // namespace kovel::system_monitor
