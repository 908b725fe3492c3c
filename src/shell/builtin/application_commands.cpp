#include "shell/builtin/application_commands.h"

#include "config/build_settings.h"
#include "shell/builtin/event_listeners.h"

namespace kovel::shell::builtin {
namespace {

Result<nlohmann::json> version(CommandContext&) { return nlohmann::json(config::version); }

Result<nlohmann::json> name(CommandContext&) { return nlohmann::json(config::product_name); }

Result<nlohmann::json> identifier(CommandContext&) { return nlohmann::json(config::identifier); }

// The shell is built with the program and carries the program's version.
Result<nlohmann::json> shell_version(CommandContext&) { return nlohmann::json(config::version); }

Result<nlohmann::json> bundle_type(CommandContext&) { return nlohmann::json(nullptr); }

Result<nlohmann::json> supports_multiple_windows(CommandContext&) { return nlohmann::json(true); }

Result<nlohmann::json> register_listener(CommandContext& context) {
  return nlohmann::json(add_listener(context, EventListener::Scope::application));
}

Result<nlohmann::json> remove_listener(CommandContext& context) {
  return builtin::remove_listener(context, EventListener::Scope::application);
}

constexpr CommandSpec commands[] = {
    {"application:version", Runner::main_thread, version},
    {"application:name", Runner::main_thread, name},
    {"application:identifier", Runner::main_thread, identifier},
    {"application:shell_version", Runner::main_thread, shell_version},
    {"application:bundle_type", Runner::main_thread, bundle_type},
    {"application:register_listener", Runner::main_thread, register_listener},
    {"application:remove_listener", Runner::main_thread, remove_listener},
    {"application:supports_multiple_windows", Runner::main_thread, supports_multiple_windows},
};

}  // namespace

std::span<const CommandSpec> application_builtin_commands() { return commands; }

}  // namespace kovel::shell::builtin
