// Copying an entry, a folder with everything below it, to a new place.
// Links are copied as links (a link to "/" stays a link), FIFOs are made
// anew, sockets and devices inside a folder are left out. Files keep their
// holes, and every entry what `cp -a` keeps (entry_attributes.h). Nothing
// at the target is ever replaced. A file copy that fails leaves no file
// behind.
#pragma once

#include <string_view>

#include "file_manager/folder_listing.h"
#include "util/result.h"

namespace kovel::file_manager {

// Folders deeper than this below the source end the copy with an error.
inline constexpr unsigned copy_depth_limit = 1024;

// What a copy answers when a folder below its source is on another file system.
inline constexpr std::string_view copy_holds_a_mount = "cannot copy a folder that holds a mounted file system";

// The system's text of the first step that failed, a folder that could not
// be read to its end among them; a folder that holds itself (a bind mount,
// or the target inside the source) ends it with "cannot copy a folder into
// itself". Folders are read with read_items.
Result<void> copy_tree(std::string_view source, std::string_view target, ItemReader read_items = ::readdir);

}  // namespace kovel::file_manager
