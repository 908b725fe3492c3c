// The steps every gated family takes once a command has read its arguments,
// in the one order they share: the edition's panel gate, then, for a command
// that acts for the user, the own-page check, then the family's managed
// state under its lock, or the family's busy word when a body broke it.
#pragma once

#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/start_address.h"
#include "shell/command.h"
#include "shell/guarded.h"
#include "util/result.h"

namespace kovel::shell {

// Who may call a command once its family's gate is open.
enum class Caller {
  any_page,  // any page the permission manifest admits
  own_page,  // the application's own page only: the command acts for the user
};

struct Family {
  config::Panel panel;
  // The refusal to another page; "{}" stands for the command's name.
  std::string_view not_own_page;
  std::string_view busy = "busy";

  // The gate, then the caller.
  Result<void> admit(const CommandContext& context, Caller caller) const;

  // The steps above, then body(state) with the state held.
  template <class T, class Body>
  Result<nlohmann::json> run(const CommandContext& context, Caller caller, Guarded<T>& state, Body&& body) const {
    if (auto admitted = admit(context, caller); !admitted) return error(admitted.error());
    return run_locked(state, std::forward<Body>(body));
  }

  // The lock alone, for a command that has been admitted already.
  template <class T, class Body>
  Result<nlohmann::json> run_locked(Guarded<T>& state, Body&& body) const {
    auto held = state.lock(busy);
    if (!held) return error(held.error());
    return std::forward<Body>(body)(**held);
  }
};

}  // namespace kovel::shell
