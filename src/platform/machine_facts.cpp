#include "platform/machine_facts.h"

#include <charconv>
#include <cmath>

#include "platform/sys_files.h"

namespace kovel::platform {
namespace {

namespace fs = std::filesystem;

std::optional<double> parse_real(std::string_view text) {
  double value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// os-release quoting: a value in double or single quotes, with backslash
// escapes inside double quotes.
std::string unquote(std::string_view value) {
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
    return std::string(value);
  const char quote = value.front();
  value = value.substr(1, value.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return out;
}

}  // namespace

MemoryFigures parse_meminfo(std::string_view text) {
  MemoryFigures figures;
  for (const std::string_view line : split_lines(text)) {
    const std::vector<std::string_view> words = split_words(line);
    if (words.size() < 2) continue;
    const std::uint64_t kib = parse_decimal(words[1]).value_or(0);
    const std::uint64_t bytes = kib > UINT64_MAX / 1024 ? UINT64_MAX : kib * 1024;
    if (words[0] == "MemTotal:")
      figures.total = bytes;
    else if (words[0] == "MemAvailable:")
      figures.available = bytes;
    else if (words[0] == "SwapTotal:")
      figures.swap_total = bytes;
    else if (words[0] == "SwapFree:")
      figures.swap_free = bytes;
  }
  return figures;
}

MemoryFigures read_memory(const fs::path& proc_root) {
  return parse_meminfo(read_small_file(proc_root / "meminfo").value_or(""));
}

std::optional<std::array<double, 3>> read_load_average(const fs::path& proc_root) {
  const std::optional<std::string> line = read_first_line(proc_root / "loadavg");
  if (!line) return std::nullopt;
  const std::vector<std::string_view> words = split_words(*line);
  if (words.size() < 3) return std::nullopt;
  std::array<double, 3> load{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<double> value = parse_real(words[i]);
    if (!value) return std::nullopt;
    load[i] = *value;
  }
  return load;
}

std::optional<std::uint64_t> read_uptime(const fs::path& proc_root) {
  const std::optional<std::string> line = read_first_line(proc_root / "uptime");
  if (!line) return std::nullopt;
  const std::vector<std::string_view> words = split_words(*line);
  if (words.empty()) return std::nullopt;
  const std::optional<double> seconds = parse_real(words[0]);
  if (!seconds || *seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*seconds);
}

std::map<std::string, std::string> parse_os_release(std::string_view text) {
  std::map<std::string, std::string> values;
  for (std::string_view line : split_lines(text)) {
    if (line.starts_with('#')) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
    values[std::string(line.substr(0, equals))] = unquote(value);
  }
  return values;
}

std::map<std::string, std::string> read_os_release(const fs::path& etc_root) {
  return parse_os_release(read_small_file(etc_root / "os-release").value_or(""));
}

std::optional<std::string> architecture_word(std::string_view machine) {
  struct Word {
    std::string_view machine;
    std::string_view word;
  };
  static constexpr Word exact[] = {
      {"x86_64", "x86_64"}, {"aarch64", "arm64"},   {"arm64", "arm64"}, {"ia64", "ia64"},   {"alpha", "alpha"},
      {"i386", "x86"},      {"i486", "x86"},        {"i586", "x86"},    {"i686", "x86"},    {"ppc", "powerpc"},
      {"ppc64", "powerpc"}, {"ppc64le", "powerpc"}, {"mips", "mips"},   {"mips64", "mips"}, {"mipsel", "mips"}};
  for (const Word& entry : exact)
    if (machine == entry.machine) return std::string(entry.word);
  // armv6l, armv7l, armv8l and the like: 32-bit ARM.
  if (machine.starts_with("arm")) return std::string("arm");
  return std::nullopt;
}

}  // namespace kovel::platform
