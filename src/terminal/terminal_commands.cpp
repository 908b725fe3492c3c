#include "terminal/terminal_commands.h"

#include <algorithm>
#include <limits>

#include "config/start_address.h"
#include "platform/child_environment.h"
#include "platform/program_search.h"
#include "shell/family_preamble.h"
#include "terminal/pty_table.h"
#include "terminal/session_environment.h"
#include "terminal/shells.h"

namespace kovel::terminal {
namespace {

using nlohmann::json;

using shell::Caller;

constexpr std::string_view state_key = "state";
constexpr std::string_view no_such_terminal = "no such terminal";
// Starting, typing into, resizing and ending shells is for the application's own page alone.
constexpr shell::Family family{config::Panel::terminal, "terminal: not the application's own page"};

platform::TerminalSize clamped(std::uint16_t columns, std::uint16_t rows) {
  return {std::max<std::uint16_t>(columns, 10), std::max<std::uint16_t>(rows, 2)};
}

platform::TerminalCommand shell_command(const std::string& program, const std::optional<std::string>& cwd) {
  // What the search does not find is started as it is, and fails to start.
  platform::TerminalCommand command{
      platform::find_program(program).value_or(program), {program}, {}, working_directory(cwd)};
  if (auto argument = shell_argument(program)) command.arguments.push_back(std::move(*argument));
  command.environment = session_environment(platform::child_environment(), command.directory);
  return command;
}

Result<json> pty_shells(shell::CommandContext& context) {
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  return json{{"shells", shell_entries(login_shell())}};
}

Result<json> pty_spawn(shell::CommandContext& context) {
  auto table = context.state<PtyTable>(state_key);
  const std::optional<std::string> shell = context.args().optional_text("shell");
  const std::optional<std::string> cwd = context.args().optional_text("cwd");
  const std::optional<std::uint16_t> cols = context.args().optional_u16("cols");
  const std::optional<std::uint16_t> rows = context.args().optional_u16("rows");
  if (auto admitted = family.admit(context, Caller::own_page); !admitted) return error(admitted.error());

  auto pty = platform::PseudoTerminal::open(clamped(cols.value_or(100), rows.value_or(30)));
  if (!pty) return error(pty.error());
  const std::string program = shell && !shell->empty() ? *shell : login_shell();
  auto leader = pty->start(shell_command(program, cwd));
  if (!leader) return error(leader.error());

  auto held = table->lock(family.busy);
  if (!held) {
    leader->end_now();
    return error(held.error());
  }
  PtyTable& sessions = **held;
  sessions.collect_ended();
  // An id is never given twice in a run, so none wraps onto a live session.
  if (sessions.next_id == std::numeric_limits<std::uint32_t>::max()) {
    leader->end_now();
    return error("no terminal id is left");
  }
  const std::uint32_t id = sessions.next_id + 1;
  auto session =
      PtySession::start(id, std::move(pty).value(), std::move(leader).value(), {context.app(), sessions.output_pages});
  if (!session) return error(session.error());
  sessions.next_id = id;
  sessions.sessions.emplace(id, std::move(session).value());
  return json{{"id", id}, {"shell", program}};
}

// The session of the id under the held table, or "no such terminal".
Result<PtySession*> find_session(PtyTable& table, std::uint32_t id) {
  const auto found = table.sessions.find(id);
  if (found == table.sessions.end()) return error(std::string(no_such_terminal));
  return found->second.get();
}

Result<json> pty_write(shell::CommandContext& context) {
  auto table = context.state<PtyTable>(state_key);
  const std::uint32_t id = context.args().u32("id");
  const std::string data = context.args().text("data");
  return family.run(context, Caller::own_page, *table, [&](PtyTable& sessions) -> Result<json> {
    const auto session = find_session(sessions, id);
    if (!session) return error(session.error());
    if (auto written = (*session)->write(data); !written) return error(written.error());
    return json(nullptr);
  });
}

Result<json> pty_resize(shell::CommandContext& context) {
  auto table = context.state<PtyTable>(state_key);
  const std::uint32_t id = context.args().u32("id");
  const std::uint16_t cols = context.args().u16("cols");
  const std::uint16_t rows = context.args().u16("rows");
  return family.run(context, Caller::own_page, *table, [&](PtyTable& sessions) -> Result<json> {
    const auto session = find_session(sessions, id);
    if (!session) return error(session.error());
    if (auto resized = (*session)->resize(clamped(cols, rows)); !resized) return error(resized.error());
    return json(nullptr);
  });
}

Result<json> pty_kill(shell::CommandContext& context) {
  auto table = context.state<PtyTable>(state_key);
  const std::uint32_t id = context.args().u32("id");
  return family.run(context, Caller::own_page, *table, [&](PtyTable& sessions) -> Result<json> {
    sessions.collect_ended();
    const auto found = sessions.sessions.find(id);
    if (found == sessions.sessions.end()) return json(nullptr);
    found->second->end();
    sessions.ending.push_back(std::move(found->second));
    sessions.sessions.erase(found);
    return json(nullptr);
  });
}

constexpr shell::CommandSpec commands[] = {
    // clang-format off
    {"pty_shells", shell::Runner::main_thread, pty_shells},
    {"pty_spawn", shell::Runner::main_thread, pty_spawn},
    {"pty_write", shell::Runner::main_thread, pty_write},
    {"pty_resize", shell::Runner::main_thread, pty_resize},
    {"pty_kill", shell::Runner::main_thread, pty_kill},
    // clang-format on
};

}  // namespace

std::span<const shell::CommandSpec> terminal_commands() { return commands; }

}  // namespace kovel::terminal
