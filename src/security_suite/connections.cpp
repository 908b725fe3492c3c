#include "security_suite/connections.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "platform/sys_files.h"

namespace kovel::security_suite {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view established_state = "01";

template <class Number>
std::optional<Number> hex_number(std::string_view text) {
  Number value{};
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (failure != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Socket inode -> the lowest pid among the processes holding it.
std::map<unsigned long, std::string> socket_holders(const fs::path& proc_root) {
  std::vector<unsigned long> pids;
  if (DIR* listing = ::opendir(proc_root.c_str())) {
    while (const dirent* entry = ::readdir(listing)) {
      if (const auto pid = platform::parse_decimal(entry->d_name)) pids.push_back(*pid);
    }
    ::closedir(listing);
  }
  std::sort(pids.begin(), pids.end());

  std::map<unsigned long, std::string> holders;
  for (const unsigned long pid : pids) {
    const fs::path fds = proc_root / std::to_string(pid) / "fd";
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(fds.c_str())) {
      while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
      ::closedir(listing);
    }
    for (const std::string& name : names) {
      std::array<char, 64> target{};
      const ssize_t length = ::readlink((fds / name).c_str(), target.data(), target.size() - 1);
      if (length <= 0) continue;
      const std::string_view link(target.data(), static_cast<std::size_t>(length));
      if (!link.starts_with("socket:[") || !link.ends_with("]")) continue;
      if (const auto inode = platform::parse_decimal(link.substr(8, link.size() - 9)))
        holders.try_emplace(*inode, std::to_string(pid));
    }
  }
  return holders;
}

}  // namespace

std::optional<std::string> socket_address(std::string_view field, bool ipv6) {
  const std::size_t colon = field.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view address = field.substr(0, colon);
  const auto port = hex_number<std::uint16_t>(field.substr(colon + 1));
  const std::size_t words = ipv6 ? 4 : 1;
  if (!port || address.size() != words * 8) return std::nullopt;
  // The kernel prints each 32-bit word of the address as this machine holds
  // it in memory, so the word's bytes in memory are the address's bytes.
  std::array<unsigned char, 16> bytes{};
  for (std::size_t word = 0; word < words; ++word) {
    const auto value = hex_number<std::uint32_t>(address.substr(word * 8, 8));
    if (!value) return std::nullopt;
    std::memcpy(bytes.data() + word * 4, &*value, 4);
  }
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (!::inet_ntop(ipv6 ? AF_INET6 : AF_INET, bytes.data(), text.data(), text.size())) return std::nullopt;
  if (ipv6) return fmt::format("[{}]:{}", text.data(), *port);
  return fmt::format("{}:{}", text.data(), *port);
}

std::vector<Connection> established_connections(std::string_view table, bool ipv6) {
  std::vector<Connection> connections;
  const std::vector<std::string_view> lines = platform::split_lines(table);
  for (std::size_t at = 1; at < lines.size(); ++at) {  // past the heading
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ...
    const std::vector<std::string_view> fields = platform::split_words(lines[at]);
    if (fields.size() < 10 || fields[3] != established_state) continue;
    const auto local = socket_address(fields[1], ipv6);
    const auto remote = socket_address(fields[2], ipv6);
    if (!local || !remote) continue;
    connections.push_back({*local, *remote, platform::parse_decimal(fields[9]).value_or(0)});
  }
  return connections;
}

nlohmann::json inspect_connections(const fs::path& proc_root) {
  const auto table = [&](const char* name) { return platform::read_small_file(proc_root / "net" / name).value_or(""); };
  std::vector<Connection> connections = established_connections(table("tcp"), false);
  for (Connection& connection : established_connections(table("tcp6"), true))
    connections.push_back(std::move(connection));

  nlohmann::json items = nlohmann::json::array();
  if (connections.empty()) return items;
  const std::map<unsigned long, std::string> holders = socket_holders(proc_root);
  for (const Connection& connection : connections) {
    const auto holder = connection.inode == 0 ? holders.end() : holders.find(connection.inode);
    items.push_back({{"local", connection.local},
                     {"pid", holder == holders.end() ? std::string() : holder->second},
                     {"remote", connection.remote}});
  }
  return items;
}

}  // namespace kovel::security_suite
