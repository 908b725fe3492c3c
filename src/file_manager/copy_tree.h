// Copying an entry, a folder with everything below it, to a new place.
// Links are copied as links (a link to "/" stays a link); FIFOs, sockets
// and device nodes are made anew, and an entry that cannot be (a device
// node, for a user who may not make one) fails the copy. Entries that are
// links of one source inside the tree stay links of one copy; one whose
// other links lie outside it is copied. Files keep their holes, and every
// entry what `cp -a` keeps (entry_attributes.h). Nothing at the target is
// ever replaced. A file or node that fails leaves nothing of itself behind.
#pragma once

#include <string_view>

#include "file_manager/folder_listing.h"
#include "util/result.h"

namespace kovel::file_manager {

// Folders deeper than this below the source end the copy with an error.
inline constexpr unsigned copy_depth_limit = 1024;

// What a copy answers when a folder below its source is on another file system.
inline constexpr std::string_view copy_holds_a_mount = "cannot copy a folder that holds a mounted file system";

// What a copy that fails leaves of a folder: what it had made up to then,
// or nothing, for a move that must arrive whole or not at all.
enum class FailedCopy { stays, taken_back };

// The system's text of the first step that failed, a folder that could not
// be read to its end among them; a folder that holds itself (a bind mount,
// or the target inside the source) ends it with "cannot copy a folder into
// itself". Folders are read with read_items.
Result<void> copy_tree(std::string_view source, std::string_view target, FailedCopy failed = FailedCopy::stays,
                       ItemReader read_items = ::readdir);

}  // namespace kovel::file_manager
