// Which processes a kill ends, and in which order: worked out over the
// table alone, so that nothing is signalled before every refusal is known.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "util/result.h"

namespace kovel::system_monitor {

struct ProcessLink {
  std::uint32_t pid = 0;
  std::optional<std::uint32_t> ppid;
};

inline constexpr std::string_view cannot_be_ended = "this process cannot be ended";

// The target, then with tree its descendants breadth-first (never this
// program or what lies below it); the caller ends them from the last back
// to the target. Refuses the system's first processes, this program and its
// parent.
Result<std::vector<std::uint32_t>> plan_kill(std::span<const ProcessLink> table, std::uint32_t target, bool tree,
                                             std::uint32_t self);

}  // namespace kovel::system_monitor
