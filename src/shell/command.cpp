#include "shell/command.h"

namespace kovel::shell {

const std::string& CommandContext::window_label() const {
  if (!call_.window_label)
    throw CallError(fmt::format("command {} was called from a webview that belongs to no window", call_.command));
  return *call_.window_label;
}

std::string CommandContext::state_not_managed_text(std::string_view key) const {
  return fmt::format("state `{}` is not managed for command `{}`: this edition has no such state", key, call_.command);
}

}  // namespace kovel::shell
