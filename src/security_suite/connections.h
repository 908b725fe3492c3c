// The established TCP connections of the machine, IPv4 and IPv6, with the
// process that holds each, read from the kernel's tables under /proc.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovel::security_suite {

struct Connection {
  std::string local;  // "127.0.0.1:8080", "[::1]:8080"
  std::string remote;
  unsigned long inode = 0;
};

// The established rows of one table (/proc/net/tcp or tcp6), in its order.
std::vector<Connection> established_connections(std::string_view table, bool ipv6);

// "0100007F:1F90" -> "127.0.0.1:8080"; nothing for a malformed field.
std::optional<std::string> socket_address(std::string_view field, bool ipv6);

// [{"local", "pid", "remote"}] for every established connection under the
// proc root; "pid" is "" when no process we may look into holds it.
nlohmann::json inspect_connections(const std::filesystem::path& proc_root);

}  // namespace kovel::security_suite
