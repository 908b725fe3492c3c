// The resource table as built-in commands reach it: behind its lock, with
// errors that begin with the command's name.
#pragma once

#include <memory>

#include "shell/command.h"
#include "shell/resource_table.h"

namespace kovel::shell::builtin {

// Throws CallError when an earlier holder broke the lock.
Guarded<ResourceTable>::Lock lock_resources(const CommandContext& context);

// Holds the resource for the page and gives its id.
ResourceTable::Id hold_resource(const CommandContext& context, std::shared_ptr<Resource> resource);

// The resource that the `rid` argument names, when it is a T. The lock is
// let go before it is handed back: the resource stays alive while the
// caller holds it, even if the page closes it meanwhile.
template <class T>
std::shared_ptr<T> resource_argument(const CommandContext& context) {
  const ResourceTable::Id id = context.args().u32("rid");
  auto found = lock_resources(context)->get<T>(id);
  if (!found) throw CallError(fmt::format("{}: {}", context.command(), found.error()));
  return std::move(found).value();
}

}  // namespace kovel::shell::builtin
