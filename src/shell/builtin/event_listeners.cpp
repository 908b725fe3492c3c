#include "shell/builtin/event_listeners.h"

#include <algorithm>
#include <memory>

#include "shell/builtin/resources.h"
#include "shell/event_name.h"

namespace kovel::shell::builtin {
std::string event_argument(const CommandContext& context) {
  std::string event = context.args().text("event");
  if (!is_event_name(event))
    throw CallError(fmt::format("{}: {:?} is no event name: use letters, digits, \"-\", \"/\", \":\" and \"_\"",
                                context.command(), event));
  return event;
}

ResourceTable::Id add_listener(const CommandContext& context, EventListener::Scope scope) {
  std::string event = event_argument(context);
  const std::uint32_t handler = context.args().u32("handler");
  return hold_resource(context,
                       std::make_shared<EventListener>(scope, std::move(event), context.window_label(), handler));
}

void remove_listener(const CommandContext& context, EventListener::Scope scope) {
  const std::string event = event_argument(context);
  const ResourceTable::Id id = context.args().u32("id");
  // Thrown only once the lock is let go: leaving by an exception would break it.
  const bool removed = [&] {
    auto table = lock_resources(context);
    const auto listener = table->get<EventListener>(id);
    if (!listener || (*listener)->scope() != scope || (*listener)->event() != event) return false;
    return table->close(id).ok();
  }();
  if (!removed) throw CallError(fmt::format("{}: no listener of {} with id {}", context.command(), event, id));
}

}  // namespace kovel::shell::builtin
