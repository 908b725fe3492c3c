// Listeners that pages register with the shell, for the event group and the
// application group alike. Each is a resource, so a page drops one by its id
// like anything else the shell holds for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/command.h"
#include "shell/resource_table.h"

namespace kovel::shell::builtin {

// The `event` argument; throws CallError when it is no event name.
std::string event_argument(const CommandContext& context);

class EventListener final : public Resource {
 public:
  enum class Scope { webview, application };

  EventListener(Scope scope, std::string event, std::string window, std::uint32_t handler)
      : scope_(scope), event_(std::move(event)), window_(std::move(window)), handler_(handler) {}

  Scope scope() const { return scope_; }
  const std::string& event() const { return event_; }
  const std::string& window() const { return window_; }  // where the listening page is
  std::uint32_t handler() const { return handler_; }     // the page's own id for its callback

 private:
  Scope scope_;
  std::string event_;
  std::string window_;
  std::uint32_t handler_;
};

// Registers that the calling window listens to the `event` argument with the
// page's `handler` id, and gives the listener's id.
ResourceTable::Id add_listener(const CommandContext& context, EventListener::Scope scope);

// Drops the listener under the `id` argument and answers null; refuses
// unless it is a listener of this scope for the `event` argument.
Result<nlohmann::json> remove_listener(const CommandContext& context, EventListener::Scope scope);

}  // namespace kovel::shell::builtin
