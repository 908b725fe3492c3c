// The system monitor from a real page of a system-monitor test edition: the
// page's snapshot describes this machine and its process table holds the
// shell that serves it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/shell_scenario.h"
#include "system_monitor/machine_snapshot_checks.h"

namespace kovel::e2e {
namespace {

using nlohmann::json;

class SystemMonitorScenario : public ShellScenarioFixture {};

TEST_F(SystemMonitorScenario, APageReadsTheMachineAndFindsTheShellInTheProcessTable) {
  // A fatal failure inside launch returns from launch alone; without this wrapper the test would
  // go on with no shell running.
  ASSERT_NO_FATAL_FAILURE(launch("system-monitor.html"));
  const auto found = result("system-monitor");
  ASSERT_TRUE(found) << "the page reported nothing";
  const json& snapshot = found->at("snapshot")["ok"];
  ASSERT_TRUE(snapshot.is_object()) << found->at("snapshot");

  system_monitor::testing::expect_this_machine(snapshot);
  EXPECT_GE(snapshot["processes"].get<std::uint64_t>(), 1u) << "the table is read when the state is made";

  const json& listed = found->at("listed")["ok"];
  ASSERT_TRUE(listed.is_object()) << found->at("listed");
  const auto shell_pid = static_cast<std::uint32_t>(shell_->pid());
  EXPECT_EQ(listed["self"], shell_pid);
  // Stays null when no row has the pid, which the assertion after the loop relies on.
  json shell_row;
  for (const json& row : listed["processes"])
    if (row["pid"] == shell_pid) shell_row = row;
  ASSERT_FALSE(shell_row.is_null()) << "no row for the shell, pid " << shell_pid;
  // The test starts the shell itself, so it is the direct parent.
  EXPECT_EQ(shell_row["ppid"], getpid());
  // The exe link in /proc names the resolved file, so a build path with links in it has to be
  // resolved before comparing.
  EXPECT_EQ(shell_row["exe"], std::filesystem::canonical(KOVEL_SHELL_BINARY).string());
  EXPECT_TRUE(shell_row["user"].is_string()) << shell_row;

  // Holds only in this order: the page lists the processes first, then takes this snapshot, which
  // counts the same table.
  EXPECT_EQ(found->at("counted")["ok"]["processes"], listed["processes"].size())
      << "the next snapshot counts the table the page just read";
}

}  // namespace
}  // namespace kovel::e2e
