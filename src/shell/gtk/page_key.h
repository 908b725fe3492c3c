// The secret that a webview's top frame puts in each call, so that frames
// inside the page, which never get the bridge script, cannot call commands.
#pragma once

#include <string>

#include "util/result.h"

namespace kovel::shell::gtk {

// 32 bytes from the kernel's random source, as 64 lowercase hex digits.
Result<std::string> new_page_key();

}  // namespace kovel::shell::gtk
