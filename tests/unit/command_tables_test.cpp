// Every command a module registers must be one the permission data knows
// (an own command with the same runner, or an admitted built-in), so none is
// added in one place and forgotten in another.
#include <gtest/gtest.h>

#include <set>

#include "config/builtin_commands.h"
#include "config/own_commands.h"
#include "config/permissions.h"
#include "main/commands.h"

namespace kovel::app {
namespace {

TEST(CommandTables, AgreeWithTheOwnCommandList) {
  std::set<std::string_view> registered;
  for (const auto table : program_commands()) {
    for (const shell::CommandSpec& command : table) {
      EXPECT_TRUE(registered.insert(command.name).second) << command.name << " is registered twice";
      if (command.name.find(':') != std::string_view::npos) {
        const auto builtin = std::find_if(config::builtin_commands.begin(), config::builtin_commands.end(),
                                          [&](const config::BuiltinCommand& c) {
                                            return config::builtin_command_key(c.group, c.name) == command.name;
                                          });
        ASSERT_NE(builtin, config::builtin_commands.end()) << command.name << " is no built-in command";
        EXPECT_TRUE(builtin->admitted) << command.name << " can never be called";
        continue;
      }
      const auto own = std::find_if(config::own_commands.begin(), config::own_commands.end(),
                                    [&](const config::OwnCommand& c) { return c.name == command.name; });
      ASSERT_NE(own, config::own_commands.end()) << command.name << " is in no permission list";
      EXPECT_TRUE(config::is_handled(*own)) << command.name;
      const auto runs = command.runner == shell::Runner::async ? config::Runs::async : config::Runs::main_thread;
      EXPECT_EQ(runs, own->runs) << command.name;
    }
  }
  for (const char* shell_command : {"kovel_app_ready", "kovel_gate_open", "kovel_gate_show", "kovel_window_ctl",
                                    "kovel_open_window", "kovel_open_app_window", "tts_available", "tts_speak",
                                    "tts_stop", "kovel_signin_state",
                                    "kovel_signin_mint", "kovel_signin_share", "kovel_signin_forget",
                                    "kovel_signin_forget_here"})
    EXPECT_TRUE(registered.contains(shell_command)) << shell_command;
}

}  // namespace
}  // namespace kovel::app
