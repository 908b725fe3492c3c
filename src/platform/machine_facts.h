// Memory, load, uptime and the operating system's names, from /proc and
// /etc.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kovel::platform {

struct MemoryFigures {  // bytes
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  std::uint64_t swap_total = 0;
  std::uint64_t swap_free = 0;
};

MemoryFigures parse_meminfo(std::string_view text);
// <proc_root>/meminfo; zeros when it cannot be read.
MemoryFigures read_memory(const std::filesystem::path& proc_root);

// The one-, five- and fifteen-minute load averages of <proc_root>/loadavg.
std::optional<std::array<double, 3>> read_load_average(const std::filesystem::path& proc_root);

// Whole seconds since boot from <proc_root>/uptime.
std::optional<std::uint64_t> read_uptime(const std::filesystem::path& proc_root);

// KEY=value lines of os-release, values unquoted.
std::map<std::string, std::string> parse_os_release(std::string_view text);
// <etc_root>/os-release, else nothing found.
std::map<std::string, std::string> read_os_release(const std::filesystem::path& etc_root);

// The word pages know for a machine name as uname gives it ("x86_64",
// "aarch64", "i686", ...); nothing for one without a word.
std::optional<std::string> architecture_word(std::string_view machine);

}  // namespace kovel::platform
