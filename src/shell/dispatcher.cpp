#include "shell/dispatcher.h"

#include <fmt/format.h>

namespace kovel::shell {

void Dispatcher::add(std::span<const CommandSpec> table) {
  for (const CommandSpec& command : table) by_name_.try_emplace(command.name, &command);
}

std::vector<std::string> Dispatcher::base64_data_commands() const {
  std::vector<std::string> names;
  for (const auto& [name, command] : by_name_)
    if (command->data == DataArgument::base64) names.emplace_back(name);
  return names;
}

bool Dispatcher::dispatch(Call&& call, const AppHandle& app) {
  const auto found = by_name_.find(call.command);
  if (found == by_name_.end()) return false;
  const CommandSpec& command = *found->second;
  if (command.runner == Runner::main_thread) {
    run(command, call, app);
    return true;
  }
  // A task the runtime drops unrun releases the call, whose reply then rejects.
  auto task = [this, &command, call = std::move(call), app]() mutable { run(command, call, app); };
  if (command.runner == Runner::blocking)
    runtime_.spawn_blocking(command.name, std::move(task));
  else
    runtime_.spawn(command.name, std::move(task));
  return true;
}

void Dispatcher::run(const CommandSpec& command, Call& call, const AppHandle& app) const {
  CommandContext context(call, app, states_, runtime_);
  Result<nlohmann::json> result = [&]() -> Result<nlohmann::json> {
    try {
      return command.handler(context);
    } catch (const CallError& refusal) {
      return error(refusal.what());
    } catch (const std::exception& fault) {
      return error(fmt::format("command {} failed: {}", call.command, fault.what()));
    } catch (...) {
      return error(fmt::format("command {} failed", call.command));
    }
  }();
  if (result)
    call.reply.resolve(std::move(result).value());
  else
    call.reply.reject(result.error());
}

}  // namespace kovel::shell
