// Every command a module registers must be one the permission data knows
// (an own command with the same runner, or an admitted built-in), so none is
// added in one place and forgotten in another.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "config/access_table.h"
#include "config/builtin_commands.h"
#include "config/own_commands.h"
#include "config/permissions.h"
#include "main/commands.h"

namespace kovel::app {
namespace {

TEST(CommandTables, AgreeWithTheOwnCommandList) {
  // Holds views, not copies, so the names in the command tables must outlive this set. It spans
  // all tables, which lets it catch a name registered by two different modules.
  std::set<std::string_view> registered;
  for (const auto table : program_commands()) {
    for (const shell::CommandSpec& command : table) {
      EXPECT_TRUE(registered.insert(command.name).second) << command.name << " is registered twice";
      // A colon marks a built-in command, written as group and name. Names without one are looked
      // up in the own command list instead.
      if (command.name.find(':') != std::string_view::npos) {
        const auto builtin = std::find_if(config::builtin_commands.begin(), config::builtin_commands.end(),
                                          [&](const config::BuiltinCommand& c) {
                                            return config::builtin_command_key(c.group, c.name) == command.name;
                                          });
        // This must be an assertion and not an expectation, because the next line dereferences the
        // iterator. The lookup in the own list below follows the same rule.
        ASSERT_NE(builtin, config::builtin_commands.end()) << command.name << " is no built-in command";
        // A handler for a built-in that is not admitted could never be reached through the
        // permission check.
        EXPECT_TRUE(builtin->admitted) << command.name << " can never be called";
        continue;
      }
      const auto own = std::find_if(config::own_commands.begin(), config::own_commands.end(),
                                    [&](const config::OwnCommand& c) { return c.name == command.name; });
      ASSERT_NE(own, config::own_commands.end()) << command.name << " is in no permission list";
      EXPECT_TRUE(config::is_handled(*own)) << command.name;
      // Only Runner::async maps to Runs::async. The other runners, Runner::blocking included, are
      // expected to be listed as main_thread.
      const auto runs = command.runner == shell::Runner::async ? config::Runs::async : config::Runs::main_thread;
      EXPECT_EQ(runs, own->runs) << command.name;
    }
  }
  // The loop above checks only what is registered, so a module left out of the tables would go
  // unnoticed there. These names must be present whatever the tables hold.
  for (const char* shell_command :
       {"kovel_app_ready", "kovel_gate_open", "kovel_gate_show", "kovel_window_ctl", "kovel_open_window",
        "kovel_open_app_window", "tts_available", "tts_speak", "tts_stop", "kovel_signin_state", "kovel_signin_mint",
        "kovel_signin_share", "kovel_signin_forget", "kovel_signin_forget_here"})
    EXPECT_TRUE(registered.contains(shell_command)) << shell_command;
}

// The dispatcher's tables and the access table built from the manifests name
// the same commands twice: each name is registered exactly when its list
// says it is handled, and admitted exactly when its list grants it.
TEST(CommandTables, GrantedAndHandledIsRegisteredAndAdmitted) {
  std::set<std::string_view> registered;
  for (const auto table : program_commands())
    for (const shell::CommandSpec& command : table) registered.insert(command.name);
  const config::AccessTable access = std::move(config::build_access_table()).value();

  enum class List { own, builtin };
  using Standing = std::tuple<List, bool, bool>;  // registered, admitted
  // Counts how many commands share each combination of list, registered and admitted. A
  // combination that never occurred reads as 0, which the table below relies on for its zero row.
  std::map<Standing, std::size_t> counted;
  // For own commands the two properties are independent: one can be granted without a handler, or
  // handled without a grant in this edition.
  for (const config::OwnCommand& command : config::own_commands) {
    const bool handled = registered.contains(command.name), admitted = access.allowed.contains(command.name);
    EXPECT_EQ(handled, config::is_handled(command)) << command.name;
    EXPECT_EQ(admitted, config::is_granted(command)) << command.name;
    ++counted[{List::own, handled, admitted}];
  }
  // For built-ins both properties must equal the one `admitted` flag, so they can only be both
  // true or both false.
  for (const config::BuiltinCommand& command : config::builtin_commands) {
    const std::string key = config::builtin_command_key(command.group, command.name);
    const bool handled = registered.contains(key), admitted = access.allowed.contains(key);
    EXPECT_EQ(handled, command.admitted) << key;
    EXPECT_EQ(admitted, command.admitted) << key;
    ++counted[{List::builtin, handled, admitted}];
  }

  const bool suite_granted = config::edition_has(config::Panel::security_suite);
  struct Row {
    std::string_view what;
    Standing standing;
    std::size_t count;
  };
  // The edition moves 23 own commands between the first and third rows: 76 and 0 with the suite,
  // 53 and 23 without it. Adding or removing a command means changing the row it falls in and the
  // totals below.
  const Row rows[] = {
      {"own, handled and granted", {List::own, true, true}, suite_granted ? 76u : 53u},
      {"own, granted with no handler: \"not found\"", {List::own, false, true}, 3},
      {"own, handled but granted only in its edition", {List::own, true, false}, suite_granted ? 0u : 23u},
      {"built-in, in its group's default set", {List::builtin, true, true}, 92},
      {"built-in, outside every default set", {List::builtin, false, false}, 71},
  };
  std::size_t listed = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(counted[row.standing], row.count) << row.what;
    listed += row.count;
  }
  // The own rows add up to 79 in either edition and the built-in rows to 163, so 242 names are
  // expected. A command in a combination without a row would make the lists longer than this sum.
  EXPECT_EQ(listed, config::own_commands.size() + config::builtin_commands.size()) << "a name stands in no row";
  // Registration does not depend on the edition, so this stays at 168. It also catches a
  // registered name that stands in neither list, which the loops above would not visit.
  EXPECT_EQ(registered.size(), 76u + 92u);
  // The own part is the granted rows: 76 + 3 = 79 with the suite, 53 + 3 = 56 without it.
  EXPECT_EQ(access.allowed.size(), (suite_granted ? 79u : 56u) + 92u);
}

}  // namespace
}  // namespace kovel::app
