// The freedesktop Trash: moving an entry to the trash of its file system
// (the user's own under XDG_DATA_HOME, or the trash folder at the top of
// another volume), with the record that lets it be put back. Builds on
// GIO's g_file_trash. A link goes to the trash itself, never its target;
// where no trash can take the entry the move fails, and nothing is ever
// deleted instead.
#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace kovel::platform {

// Every path to the trash, in order, as one request. The first that fails
// ends it with GIO's text, which names the path and the cause, and, when
// some went before it, how many: those stay in the trash.
Result<void> move_to_trash(const std::vector<std::string>& paths);

// Whether move_to_trash would take the entry, as GIO judges it beforehand
// (access::can-trash: a trash on its file system that the user may use, and
// a folder the user may remove it from). Fails with the trash's own text
// when the entry is not there, with GIO's when it cannot be looked at, else
// with "this entry cannot be moved to the trash".
Result<void> check_trashable(const std::string& path);

}  // namespace kovel::platform
