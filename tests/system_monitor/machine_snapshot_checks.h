// What any snapshot of this machine must say, wherever it was asked from.
#pragma once

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace kovel::system_monitor::testing {

// Checks a snapshot taken on the running machine, where exact figures are unknown, through its set
// of keys, sums that must hold and values uname can confirm.
inline void expect_this_machine(const nlohmann::json& snapshot) {
  for (const char* key : {"cpu", "disks", "load", "memory", "networks", "os", "processes", "temps"})
    EXPECT_TRUE(snapshot.contains(key)) << key;
  // Together with the loop, this rules out extra keys.
  EXPECT_EQ(snapshot.size(), 8u);
  EXPECT_EQ(snapshot["cpu"]["logical"], snapshot["cpu"]["cores"].size());
  EXPECT_GE(snapshot["cpu"]["logical"].get<long>(), 1);
  const nlohmann::json& memory = snapshot["memory"];
  EXPECT_GT(memory["total"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(memory["used"].get<std::uint64_t>() + memory["available"].get<std::uint64_t>(),
            memory["total"].get<std::uint64_t>());
  EXPECT_EQ(snapshot["load"].size(), 3u);
  struct utsname names {};
  // A fatal failure returns from this helper only; the calling test carries on unless it checks
  // for it.
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(snapshot["os"]["kernel"], names.release);
  EXPECT_EQ(snapshot["os"]["name"], "Linux");
  EXPECT_GT(snapshot["os"]["uptime"].get<std::uint64_t>(), 0u);
}

}  // namespace kovel::system_monitor::testing
