#include "shell/builtin/event_commands.h"

#include "shell/builtin/event_listeners.h"
#include "shell/builtin/window_target.h"

namespace kovel::shell::builtin {
namespace {

Result<nlohmann::json> listen(CommandContext& context) {
  return nlohmann::json(add_listener(context, EventListener::Scope::webview));
}

Result<nlohmann::json> unlisten(CommandContext& context) {
  return remove_listener(context, EventListener::Scope::webview);
}

// Every page hears it, so application listeners do too: they live in pages.
Result<nlohmann::json> emit(CommandContext& context) {
  const std::string event = event_argument(context);
  const nlohmann::json payload = context.args().value_or_null("payload");
  if (auto sent = context.app().backend().emit_to_all_pages(event, payload); !sent)
    return command_error(context, sent.error());
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> emit_to(CommandContext& context) {
  const std::string label = target_label(context);
  const std::string event = event_argument(context);
  const nlohmann::json payload = context.args().value_or_null("payload");
  if (auto sent = context.app().backend().emit_to_window(label, event, payload); !sent)
    return command_error(context, sent.error());
  return nlohmann::json(nullptr);
}

constexpr CommandSpec commands[] = {
    {"event:listen", Runner::main_thread, listen},
    {"event:unlisten", Runner::main_thread, unlisten},
    {"event:emit", Runner::main_thread, emit},
    {"event:emit_to", Runner::main_thread, emit_to},
};

}  // namespace

std::span<const CommandSpec> event_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
