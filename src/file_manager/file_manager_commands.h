// The file manager: twelve commands that browse, search, preview, create,
// rename, open, move, copy, trash and inspect the user's files. Only the
// file-manager edition serves them, and there only to the application's
// own page.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::file_manager {

// fm_roots, fm_list, fm_search, fm_preview, fm_props, fm_open, fm_new_file,
// fm_mkdir, fm_rename, fm_move, fm_copy and fm_trash; all on the main thread.
std::span<const shell::CommandSpec> file_manager_commands();

}  // namespace kovel::file_manager
