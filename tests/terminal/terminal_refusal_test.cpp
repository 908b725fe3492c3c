// The terminal commands in an edition without the terminal panel: the
// commands that need the terminal table find none, pty_shells meets the
// gate, and arguments are read before the gate.
#include <gtest/gtest.h>

#include "support/shell_calls.h"
#include "terminal/pty_table.h"
#include "terminal/terminal_commands.h"

namespace kovel::terminal {
namespace {

using nlohmann::json;

const json gate_refusal = {{"error", "terminal commands are only available in the Terminal app"}};

json state_refusal(const std::string& command) {
  return {{"error", "state `state` is not managed for command `" + command + "`: this edition has no such state"}};
}

TEST(TerminalRefusalTest, WithoutATerminalTableOnlyTheShellListReachesTheGate) {
  kovel::testing::ShellCalls calls({terminal_commands()});
  EXPECT_EQ(calls.call("pty_shells"), gate_refusal);
  EXPECT_EQ(calls.call("pty_spawn", {{"cols", "not even a number"}}), state_refusal("pty_spawn"));
  EXPECT_EQ(calls.call("pty_write"), state_refusal("pty_write"));
  EXPECT_EQ(calls.call("pty_resize", {{"id", 1}, {"cols", 80}, {"rows", 24}}), state_refusal("pty_resize"));
  EXPECT_EQ(calls.call("pty_kill", {{"id", 7}}), state_refusal("pty_kill"));
}

TEST(TerminalRefusalTest, ArgumentsAreReadBeforeTheGate) {
  kovel::testing::ShellCalls calls({terminal_commands()});
  calls.shell().states().manage(make_pty_table(calls.shell().access()));
  EXPECT_EQ(calls.call("pty_spawn", {{"cols", 70000}}),
            json({{"error",
                   "invalid args `cols` for command `pty_spawn`: expected an integer from 0 to 65535, found 70000"}}));
  EXPECT_EQ(calls.call("pty_kill"),
            json({{"error", "invalid args `id` for command `pty_kill`: command pty_kill missing required key id"}}));
  EXPECT_EQ(calls.call("pty_spawn"), gate_refusal);
  EXPECT_EQ(calls.call("pty_write", {{"id", 1}, {"data", "ls\n"}}), gate_refusal);
  EXPECT_EQ(calls.call("pty_resize", {{"id", 1}, {"cols", 80}, {"rows", 24}}), gate_refusal);
  EXPECT_EQ(calls.call("pty_kill", {{"id", 1}}), gate_refusal);
}

}  // namespace
}  // namespace kovel::terminal
