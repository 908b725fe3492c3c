#include "shell/builtin/resources.h"

namespace kovel::shell::builtin {

Guarded<ResourceTable>::Lock lock_resources(const CommandContext& context) {
  auto table = context.state<ResourceTable>("resources");
  auto held =
      table->lock(fmt::format("{}: the shell's resources are unusable after an earlier failure", context.command()));
  if (!held) throw CallError(held.error());
  return std::move(held).value();
}

ResourceTable::Id hold_resource(const CommandContext& context, std::shared_ptr<Resource> resource) {
  return lock_resources(context)->add(std::move(resource));
}

}  // namespace kovel::shell::builtin
