#include "shell/builtin/resource_commands.h"

#include "shell/builtin/resources.h"
#include "shell/builtin/window_target.h"

namespace kovel::shell::builtin {
namespace {

Result<nlohmann::json> close(CommandContext& context) {
  const ResourceTable::Id id = context.args().u32("rid");
  if (auto closed = lock_resources(context)->close(id); !closed) return command_error(context, closed.error());
  return nlohmann::json(nullptr);
}

// On the main thread: some resources are GTK objects, which go there.
constexpr CommandSpec commands[] = {
    {"resource:close", Runner::main_thread, close},
};

}  // namespace

std::span<const CommandSpec> resource_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
