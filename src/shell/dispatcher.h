// Hands each call to the command of that name, on the thread its table gives.
#pragma once

#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/command.h"

namespace kovel::shell {

class Dispatcher {
 public:
  Dispatcher(const StateRegistry& states, AsyncRuntime& runtime) : states_(states), runtime_(runtime) {}

  // Adds a module's command table; the first registration of a name holds.
  void add(std::span<const CommandSpec> table);
  bool knows(std::string_view name) const { return by_name_.contains(name); }
  // The commands whose "data" is base64 text by the chunk rules.
  std::vector<std::string> base64_data_commands() const;

  // True when a command took the call; it answers it, now or from a task.
  // False leaves the call untouched with the caller, who answers it.
  bool dispatch(Call&& call, const AppHandle& app);

 private:
  void run(const CommandSpec& command, Call& call, const AppHandle& app) const;

  const StateRegistry& states_;
  AsyncRuntime& runtime_;
  std::unordered_map<std::string_view, const CommandSpec*> by_name_;
};

}  // namespace kovel::shell
