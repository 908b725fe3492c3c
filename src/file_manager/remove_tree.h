// Removing an entry with everything below it, as a move takes back a copy
// it made. Folders are read through open descriptors, links are removed and
// never followed, and nothing on another file system is touched.
#pragma once

#include <string_view>

#include "util/result.h"

namespace kovel::file_manager {

// The system's text of the first step that failed; what was removed
// before it stays removed.
Result<void> remove_tree(std::string_view path);

}  // namespace kovel::file_manager
