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

Result<nlohmann::json> remove_listener(const CommandContext& context, EventListener::Scope scope) {
  const std::string event = event_argument(context);
  const ResourceTable::Id id = context.args().u32("id");
  auto table = lock_resources(context);
  const auto listener = table->get<EventListener>(id);
  if (!listener || (*listener)->scope() != scope || (*listener)->event() != event || !table->close(id).ok())
    return command_error(context, fmt::format("no listener of {} with id {}", event, id));
  return nlohmann::json(nullptr);
}

}  // namespace kovel::shell::builtin
