#include "shell/family_preamble.h"

#include "shell/own_page.h"

namespace kovel::shell {

Result<void> Family::admit(const CommandContext& context, Caller caller) const {
  if (auto gate = config::panel_gate(panel); !gate) return gate;
  if (caller == Caller::own_page && !own_page_check(context))
    return error(fmt::format(fmt::runtime(not_own_page), context.command()));
  return {};
}

}  // namespace kovel::shell
