// In an edition that is not the system monitor's, the family answers in its
// steps' order: the unregistered state first, then the arguments, then the
// gate, and nothing runs.
#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "config/start_address.h"
#include "support/shell_calls.h"
#include "support/stand_ins.h"
#include "system_monitor/system_monitor_commands.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;

// Compared in full below, so a change to the command's wording has to be made here too.
const std::string gate_refusal = "system monitor commands are only available in the System Monitor app";

json refused(const std::string& text) { return {{"error", text}}; }

// The refusal of a command that takes the monitor's state, which happens before its arguments are
// read.
std::string not_managed(const char* command) {
  return fmt::format("state `state` is not managed for command `{}`: this edition has no such state", command);
}

TEST(SystemMonitorGate, OtherEditionsRefuseEveryCommand) {
  ASSERT_FALSE(config::edition_has(config::Panel::system_monitor));
  const kovel::testing::ProgramDirectory programs(kovel::testing::ProgramDirectory::Search::only);
  // Its runs are recorded, so the last check can show that sysmon_run launched nothing.
  programs.add_stand_in("nvidia-smi");
  kovel::testing::ShellCalls calls({system_monitor_commands()});
  ASSERT_TRUE(calls.backend().navigate("main", std::string(config::start_url)));

  for (const char* command : {"sysmon_snapshot", "sysmon_processes", "sysmon_gpus"})
    EXPECT_EQ(calls.call(command), refused(not_managed(command))) << command;
  // "x" is no valid pid, so an argument error here would mean that the arguments were read before
  // the state.
  EXPECT_EQ(calls.call("sysmon_kill", {{"pid", "x"}}), refused(not_managed("sysmon_kill")))
      << "the state is taken before any argument";

  // This command does not need the state, so the missing pid is reported, and ahead of the gate's
  // refusal.
  EXPECT_EQ(calls.call("sysmon_priority", {{"level", "low"}}),
            refused("invalid args `pid` for command `sysmon_priority`: command sysmon_priority missing required key "
                    "pid"));
  EXPECT_EQ(calls.call("sysmon_run"),
            refused("invalid args `cmd` for command `sysmon_run`: command sysmon_run missing required key cmd"));
  // With complete arguments the call gets as far as the gate.
  EXPECT_EQ(calls.call("sysmon_priority", {{"pid", 1234}, {"level", "low"}}), refused(gate_refusal));
  EXPECT_EQ(calls.call("sysmon_run", {{"cmd", "nvidia-smi"}}), refused(gate_refusal));
  for (const char* command : {"sysmon_services", "sysmon_startup", "sysmon_app_windows"})
    EXPECT_EQ(calls.call(command), refused(gate_refusal)) << command;
  EXPECT_EQ(calls.call("sysmon_run", {{"cmd", "nvidia-smi"}}, "private-b"), refused(gate_refusal))
      << "the gate never looks at the calling page";
  EXPECT_TRUE(programs.runs().empty()) << "no outside program ran";
}

}  // namespace
}  // namespace kovel::system_monitor
