// Copying an entry, a folder with everything below it, to a new place.
// Links are copied as links (a link to "/" stays a link), FIFOs are made
// anew, sockets and devices inside a folder are left out. Nothing at the
// target is ever replaced. A file copy that fails leaves no file behind.
#pragma once

#include <string_view>

#include "util/result.h"

namespace kovel::file_manager {

// Folders deeper than this below the source end the copy with an error.
inline constexpr unsigned copy_depth_limit = 1024;

// The system's text of the first step that failed; a folder that holds
// itself (a bind mount, or the target inside the source) ends it with
// "cannot copy a folder into itself".
Result<void> copy_tree(std::string_view source, std::string_view target);

}  // namespace kovel::file_manager
