// Whether a call comes from the app-store page: an https page of the start
// address's origin whose path is the app store's, in any window of the shell.
#pragma once

#include <string_view>

#include "shell/command.h"

namespace kovel::bodrin {

bool app_store_page_check(const shell::CommandContext& context);

}  // namespace kovel::bodrin
