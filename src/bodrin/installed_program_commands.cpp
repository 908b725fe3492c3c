#include "bodrin/installed_program_commands.h"

#include "bodrin/installed_locations.h"
#include "bodrin/installed_programs.h"
#include "bodrin/program_launch.h"

namespace kovel::bodrin {
namespace {

using nlohmann::json;

Result<json> installed(shell::CommandContext& context) {
  // Every failure, the pool's own included, is an empty list.
  Result<json> entries = context.runtime().run_blocking(installed_programs_task);
  if (!entries) return json::array();
  remember_installed_locations(*entries);
  return entries;
}

// On the blocking pool: a path outside the remembered locations asks
// PowerShell for the list again, which must hold up no thread of the shell.
Result<json> launch(shell::CommandContext& context) {
  std::string path = context.args().text("path");
  return context.runtime().run_blocking([path = std::move(path)]() -> Result<json> {
    const Result<void> launched = launch_installed_program(path);
    if (!launched) return error(launched.error());
    return json(nullptr);
  });
}

constexpr shell::CommandSpec commands[] = {
    {"kovel_bodrin_installed", shell::Runner::async, installed},
    {"kovel_bodrin_launch", shell::Runner::async, launch},
};

}  // namespace

std::span<const shell::CommandSpec> installed_program_commands() { return commands; }

}  // namespace kovel::bodrin
